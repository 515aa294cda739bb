/*
 * Finds the user's preset files and decides where a new one goes. The folder on disk is the only
 * record: find() and fileFor() call scan() each time, so files added or renamed outside the
 * program show up without a refresh, at the price of a directory search per call. Files are opened
 * only in load(), so a damaged one is still listed and fails when it is read. Nothing here writes;
 * fileFor() just gives the path to save to.
 */
#include "presets/UserPresets.h"

#include "presets/PresetFile.h"

#include <algorithm>

namespace wavelith
{
UserPresets::UserPresets (juce::File folderToUse) : folder (std::move (folderToUse)) {}

juce::File UserPresets::getDefaultFolder()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Audio/Presets/quorvel/Wavelith");
   #elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("quorvel/Wavelith/Presets");
   #else
    // The XDG rule: a relative $XDG_DATA_HOME is invalid and to be ignored.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset variable arrives as an empty string, which is not an absolute path either, so it
    // also leads to ~/.local/share.
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Wavelith/Presets");
   #endif
}

std::vector<UserPresets::Entry> UserPresets::scan() const
{
    std::vector<Entry> entries;

    if (! folder.isDirectory())
        return entries;

    const auto pattern = "*" + PresetFile::fileExtension;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, pattern))
        entries.push_back ({ file.getFileNameWithoutExtension(), {}, file });

    // Neither search is recursive, so files two folders down are not found.
    for (const auto& subFolder : folder.findChildFiles (juce::File::findDirectories, false))
        for (const auto& file : subFolder.findChildFiles (juce::File::findFiles, false, pattern))
            entries.push_back ({ file.getFileNameWithoutExtension(), subFolder.getFileName(), file });

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        // Entries without a category sort first, and find() depends on it to prefer the top level.
        // Natural order compares digits as numbers, so "Lead 2" comes before "Lead 10".
        if (a.category.isEmpty() != b.category.isEmpty())
            return a.category.isEmpty();

        if (const auto order = a.category.compareNatural (b.category); order != 0)
            return order < 0;

        return a.name.compareNatural (b.name) < 0;
    });

    return entries;
}

std::optional<UserPresets::Entry> UserPresets::find (const juce::String& name) const
{
    for (auto& entry : scan())
        if (entry.name.equalsIgnoreCase (name))
            return entry;

    return std::nullopt;
}

std::optional<juce::File> UserPresets::fileFor (const juce::String& name, const juce::String& category) const
{
    // Characters that file names cannot hold are dropped, so "A/B" becomes "AB". The search below
    // therefore compares these cleaned names, not the ones passed in, and two different names can
    // lead to the same file.
    const auto fileName = juce::File::createLegalFileName (name.trim());
    const auto folderName = juce::File::createLegalFileName (category.trim());

    // Names of only dots would climb out of the folder or hide the file.
    if (fileName.isEmpty() || fileName.containsOnly (".") || (folderName.isNotEmpty() && folderName.containsOnly (".")))
        return std::nullopt;

    // A name that differs only in case is the same preset: it would be on macOS and Windows,
    // where shared files end up.
    for (const auto& entry : scan())
        if (entry.name.equalsIgnoreCase (fileName) && entry.category.equalsIgnoreCase (folderName))
            return entry.file;

    const auto parent = folderName.isEmpty() ? folder : folder.getChildFile (folderName);
    return parent.getChildFile (fileName + PresetFile::fileExtension);
}

std::optional<Preset> UserPresets::load (const Entry& entry, juce::String& error)
{
    auto preset = PresetFile::load (entry.file, error);

    if (preset.has_value())
    {
        // The file and folder names win over those inside the document; otherwise a renamed file
        // would be listed under one name and loaded under another.
        preset->name = entry.name;
        preset->category = entry.category;
    }

    return preset;
}
} // namespace wavelith
