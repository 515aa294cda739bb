#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

namespace wavelith
{
class WavelithAudioProcessor;
}

namespace wavelith::render
{
/** Loads the preset `nameOrFile` into the processor for --preset: a preset file when the
    argument is one, else a factory preset or the user's preset of that name (ignoring case).

    @returns an ExitCode: success, or badCommandLine with the reason (and, for a name that
             matches nothing, the names that come close) written to `err`
*/
int applyPresetOption (WavelithAudioProcessor& processor, const juce::String& nameOrFile, std::ostream& err);

/** Writes every preset --preset takes, factory then user, one a line: the name, a tab and the
    category (and for the user's, a tab and the file).
*/
void listPresets (std::ostream& out);

/** Saves the processor's settings as a preset file for --save-preset, named after the file.

    @returns an ExitCode: success, or badOutput with the reason written to `err`
*/
int savePresetOption (const WavelithAudioProcessor& processor, const juce::File& file, std::ostream& err);
} // namespace wavelith::render
