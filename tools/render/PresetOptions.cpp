/*
 * Resolves the argument of --preset in a fixed order: a preset file, then a user's preset given as
 * Folder/Name, then a plain name, where a factory preset wins over a user's. Whatever is found is
 * applied to the processor at once; otherwise the reason goes to `err` and the exit code is
 * badCommandLine. Listing and suggesting names scan the same factory and user collections, and
 * saving captures the processor's current settings into a file.
 */
#include "render/PresetOptions.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetApplication.h"
#include "presets/PresetFile.h"
#include "presets/UserPresets.h"
#include "render/RenderJob.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace wavelith::render
{
namespace
{
// Edits (insertions, deletions, substitutions) between two names, ignoring case.
int editDistance (const juce::String& a, const juce::String& b)
{
    // Works with a single row: after pass i, row[j] is the number of edits between the first i
    // letters of `s` and the first j of `t`. "Warm" and "Wram" are 2 apart, as a swap counts as
    // two substitutions.
    const auto s = a.toLowerCase(), t = b.toLowerCase();
    std::vector<int> row ((size_t) t.length() + 1);

    for (size_t j = 0; j < row.size(); ++j)
        row[j] = (int) j;

    for (int i = 1; i <= s.length(); ++i)
    {
        // Keeps the previous pass's value one column to the left, which the row itself has already
        // overwritten when a substitution needs it.
        auto diagonal = row[0];
        row[0] = i;

        for (int j = 1; j <= t.length(); ++j)
        {
            const auto above = row[(size_t) j];
            row[(size_t) j] = std::min ({ above + 1, row[(size_t) j - 1] + 1, diagonal + (s[i - 1] == t[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }

    return row.back();
}

// How --preset names a user's preset unmistakably.
juce::String qualifiedName (const UserPresets::Entry& entry)
{
    return entry.category + "/" + entry.name;
}

juce::StringArray allNames()
{
    juce::StringArray names;

    for (const auto& preset : FactoryPresets::getAll())
        names.add (preset.name);

    for (const auto& entry : UserPresets().scan())
        names.add (qualifiedName (entry));

    return names;
}
} // namespace

int applyPresetOption (WavelithAudioProcessor& processor, const juce::String& nameOrFile, std::ostream& err)
{
    // An absolute path comes back from getChildFile unchanged, so both kinds of path work.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
    juce::String error;

    // The extension alone is enough: a mistyped file name then gets the loader's reason instead of
    // a list of similar preset names.
    if (file.existsAsFile() || nameOrFile.endsWithIgnoreCase (PresetFile::fileExtension))
    {
        const auto preset = PresetFile::load (file, error);

        if (! preset.has_value())
        {
            err << "wavelith-render: cannot load the preset " << error.toRawUTF8() << '\n';
            return badCommandLine;
        }

        applyPreset (processor, *preset);
        return success;
    }

    const auto loadUser = [&] (const UserPresets::Entry& entry)
    {
        const auto preset = UserPresets::load (entry, error);

        if (! preset.has_value())
        {
            err << "wavelith-render: cannot load the preset " << error.toRawUTF8() << '\n';
            return (int) badCommandLine;
        }

        applyPreset (processor, *preset);
        return (int) success;
    };

    const auto name = nameOrFile.trim();

    // Folder/Name is the user's preset in that folder, /Name the user's at the top level.
    if (name.containsChar ('/'))
    {
        // "/Name" gives an empty folder, which matches entries with an empty category. A name that
        // matches nothing here goes on to the plain lookup below.
        const auto folder = name.upToLastOccurrenceOf ("/", false, false).trim();
        const auto leaf = name.fromLastOccurrenceOf ("/", false, false).trim();

        for (const auto& entry : UserPresets().scan())
            if (entry.category.equalsIgnoreCase (folder) && entry.name.equalsIgnoreCase (leaf))
                return loadUser (entry);
    }

    // Looked up before the factory presets so that a name in both can be warned about.
    const auto user = UserPresets().find (name);

    if (const auto* factory = FactoryPresets::find (name))
    {
        if (user.has_value())
            err << "wavelith-render: warning: \"" << name.toRawUTF8() << "\" is a factory preset and a user preset; loading the factory one ("
                << qualifiedName (*user).toRawUTF8() << " is the user's)\n";

        applyPreset (processor, *factory);
        return success;
    }

    if (user.has_value())
        return loadUser (*user);

    // Names that contain what was typed, or are a few letters away from it.
    juce::StringArray close;

    // The allowance grows with the candidate's length: names under 12 letters may differ by 2
    // edits, one of 16 letters by 4.
    for (const auto& name : allNames())
        if (name.containsIgnoreCase (nameOrFile.trim()) || editDistance (name, nameOrFile.trim()) <= std::max (2, name.length() / 4))
            close.addIfNotAlreadyThere (name);

    err << "wavelith-render: no preset called \"" << nameOrFile.toRawUTF8() << "\"";

    if (! close.isEmpty())
        err << "; close matches: " << close.joinIntoString (", ").toRawUTF8();

    err << " (--list-presets lists them)\n";
    return badCommandLine;
}

void listPresets (std::ostream& out)
{
    // Name, category and (for the user's) the file, tab-separated: easy to read and to cut.
    for (const auto& preset : FactoryPresets::getAll())
        out << preset.name.toRawUTF8() << '\t' << preset.category.toRawUTF8() << '\n';

    for (const auto& entry : UserPresets().scan())
        out << entry.name.toRawUTF8() << '\t' << entry.category.toRawUTF8() << '\t' << entry.file.getFullPathName().toRawUTF8() << '\n';
}

int savePresetOption (const WavelithAudioProcessor& processor, const juce::File& file, std::ostream& err)
{
    juce::String error;

    if (! PresetFile::save (capturePreset (processor, file.getFileNameWithoutExtension()), file, true, error))
    {
        err << "wavelith-render: cannot write the preset: " << error.toRawUTF8() << '\n';
        return badOutput;
    }

    return success;
}
} // namespace wavelith::render
