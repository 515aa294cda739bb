#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <iosfwd>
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
    int blockLength = 512;
    int bitDepth = 0;                                            // 0: as the input
    bool compensateLatency = true;
    bool showProgress = true;                                    // only ever on a terminal
    juce::File demoOutput;                                       // write the demo signal here instead
    double demoSeconds = 6.0;
};

/** Reads the command line (without the program name).

    @returns the options, or nothing with the reason in `error`; `wantsHelp` is set for -h/--help
*/
std::optional<RenderOptions> parseCommandLine (const juce::StringArray& arguments, juce::String& error, bool& wantsHelp);

/** The usage text. */
juce::String getUsage();

/** Renders a file through the processor, or writes the demo signal, as the options say.
    Messages go to `out`, errors to `err`. Nothing is left at the output path unless the whole
    render succeeded.

    @returns an ExitCode
*/
int runRender (const RenderOptions& options, std::ostream& out, std::ostream& err);

/** Opens an audio input the way the renderer does: a WAV or AIFF stream the framework's readers
    understand, with one or two channels, a sample rate from 8 to 768 kHz and a sane length.

    @returns the reader, or null with the reason in `error`
*/
std::unique_ptr<juce::AudioFormatReader> openAudioInput (juce::AudioFormatManager& formats,
                                                         std::unique_ptr<juce::InputStream> stream,
                                                         juce::String& error);

/** The program's arguments (without its name) as strings, refusing any that is not valid UTF-8.

    @returns the arguments, or nothing with the reason in `error`
*/
std::optional<juce::StringArray> argumentsFromCommandLine (int argc, const char* const* argv, juce::String& error);

/** Command line in, exit code out: what main() of wavelith-render does. */
int renderMain (const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace wavelith::render
