#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace wavelith
{
/**
    Where the Standalone application keeps its settings (audio device, window, plug-in state).

    The framework's own Standalone application names the file after the product name with
    ".settings" as its extension, so that "Wavelith 1.2" became "Wavelith 1.settings" (the ".2"
    taken for an extension) and every 1.x version would share one file. Ours keeps the whole
    name: "Wavelith 1.2.settings", in ~/.config on Linux.
*/
struct StandaloneSettings
{
    /** The options the application opens its settings with. */
    static juce::PropertiesFile::Options getOptions();

    /** Copies the file that earlier builds kept (the same options with the framework's naming)
        to the file the options name, when only the earlier one exists, so that no setting is
        lost on the way. The earlier file stays where it is.
    */
    static void adoptEarlierFile (const juce::PropertiesFile::Options& options);
};

} // namespace wavelith
