#pragma once

#include "presets/Preset.h"

#include <optional>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    The user's own presets: one file each in the platform's usual folder for them, sub-folders
    (one level) as categories.

    - Linux: $XDG_DATA_HOME/Wavelith/Presets, by default ~/.local/share/Wavelith/Presets
    - macOS: ~/Library/Audio/Presets/quorvel/Wavelith
    - Windows: the user's application-data folder, quorvel\Wavelith\Presets

    A preset's name is its file's name, so that renaming or copying files in the folder is all
    it takes to organise or share them. Nothing here overwrites a file unless told to.
*/
class UserPresets
{
public:
    /** One preset file found in the folder. */
    struct Entry
    {
        juce::String name;     ///< the file's name without the extension
        juce::String category; ///< its sub-folder, empty at the top level
        juce::File file;
    };

    /** The presets in `folder` (created only when a preset is saved). */
    explicit UserPresets (juce::File folder = getDefaultFolder());

    /** The platform's folder for this user's presets. */
    static juce::File getDefaultFolder();

    const juce::File& getFolder() const noexcept { return folder; }

    /** Every preset file, top-level ones first, then by category and name (ignoring case). */
    std::vector<Entry> scan() const;

    /** The first entry with this name (ignoring case), top level first. */
    std::optional<Entry> find (const juce::String& name) const;

    /** Where a preset of this name and category is saved; nothing for a name that leaves no
        usable file name.
    */
    std::optional<juce::File> fileFor (const juce::String& name, const juce::String& category) const;

    /** Reads an entry's preset, named after its file, or nothing with the reason in `error`. */
    static std::optional<Preset> load (const Entry& entry, juce::String& error);

private:
    juce::File folder;
};
} // namespace wavelith
