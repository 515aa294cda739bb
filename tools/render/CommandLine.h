#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace wavelith::render
{
/** Exit codes of wavelith-render. */
enum ExitCode
{
    success = 0,
    failed = 1,          // an unexpected failure (out of memory, say)
    badCommandLine = 2,  // unknown option, parameter ID or value; unusable state file
    badInput = 3,        // input missing, unreadable or in a format we do not read
    badOutput = 4,       // output cannot be written
};

/** What one run of the renderer does, as read from its command line. */
struct RenderOptions
{
    juce::File input;
    juce::File output;
    juce::File stateFile;                                        // a saved state to load first
    juce::File saveStateFile;                                    // where to save the state used
    juce::String preset;                                         // a preset's name or file, loaded after the state
    juce::File savePresetFile;                                   // where to save the settings as a preset
    bool listPresets = false;                                    // list the presets instead of rendering
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter ID, value as a host shows it
    std::optional<bool> removeDc;                                // "Remove DC", after the preset
    int blockLength = 512;
    int bitDepth = 0;                                            // 0: as the input
    bool compensateLatency = true;
    bool allowTruncated = false;                                 // render what a cut-off input holds
    bool showProgress = true;                                    // only ever on a terminal
    juce::File demoOutput;                                       // write the demo signal here instead
    double demoSeconds = 6.0;
    bool analyse = false;                                        // print the curve's harmonics instead
    double analysisLevelDb = -6.0;                               // the analysed sine's peak at the input
};

/** Reads the command line (without the program name). File arguments are taken relative to the
    current working directory.

    @returns the options, or nothing with the reason in `error`; `wantsHelp` is set for -h/--help
*/
std::optional<RenderOptions> parseCommandLine (const juce::StringArray& arguments, juce::String& error, bool& wantsHelp);

/** The usage text. */
juce::String getUsage();

/** What follows the one line of an error in the command line. */
inline const char* const seeHelp = "see --help for the options";

/** The program's arguments (without its name) as strings, refusing any that is not valid UTF-8.

    @returns the arguments, or nothing with the reason in `error`
*/
std::optional<juce::StringArray> argumentsFromCommandLine (int argc, const char* const* argv, juce::String& error);
} // namespace wavelith::render
