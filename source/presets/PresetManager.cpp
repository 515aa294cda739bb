/*
 * Follows which preset the processor's settings came from and whether they still match it. Loading
 * and saving write the name to the state tree themselves, with isLoading set, and then take up the
 * preset and its file directly. Changes of the tree from elsewhere are only noted in the
 * callbacks; handleAsyncUpdate() later looks the name up again through resolve() if it differs.
 * These paths end in update(), which compares the settings anew and tells the listeners only when
 * the name or the mark changed.
 */
#include "presets/PresetManager.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetApplication.h"
#include "presets/PresetFile.h"
#include "processor/StateProperties.h"
#include "processor/StatePropertyChange.h"
#include "processor/WavelithAudioProcessor.h"

namespace wavelith
{
namespace
{
constexpr auto untitled = "Untitled";

// Returns a reference because listeners belong to the ValueTree object itself, not to its shared
// data: one added to a temporary copy would be lost with it.
juce::ValueTree& stateTree (WavelithAudioProcessor& processor)
{
    return processor.parameters.valueTreeState->state;
}
} // namespace

//==============================================================================
PresetManager::PresetManager (WavelithAudioProcessor& processorToUse, UserPresets userPresetsToUse)
    : processor (processorToUse), userPresets (std::move (userPresetsToUse))
{
    // Registered on the tree state's own tree object: replaceState assigns a new tree to that
    // object, which tells its listeners through valueTreeRedirected.
    stateTree (processor).addListener (this);
    // The preset must be known before update() can compare with it. No listener is registered yet,
    // so this first update only sets the mark and lastTold.
    resolve();
    update();
}

PresetManager::~PresetManager()
{
    // Unregistered first, since a tree change after the cancel could otherwise queue another
    // update.
    stateTree (processor).removeListener (this);
    cancelPendingUpdate();
}

juce::String PresetManager::getName() const
{
    if (currentPreset.has_value())
        return currentPreset->name;

    // A name that no preset could be found for is still shown as the tree holds it.
    return currentName.isEmpty() ? juce::String (untitled) : currentName;
}

// Writes `entry` only when a user file is found, and then even if that file is refused, so the
// caller must clear it beforehand.
std::optional<Preset> PresetManager::findPreset (const juce::String& name, std::optional<Entry>* entry) const
{
    if (name.isEmpty())
    {
        // A session from before presets: it is Init when it still sounds like it.
        if (matchesPreset (processor, FactoryPresets::getInit()))
            return FactoryPresets::getInit();

        return std::nullopt;
    }

    // Factory presets are tried first, so their names win over a user file of the same name.
    if (const auto* factory = FactoryPresets::find (name))
        return *factory;

    if (auto found = userPresets.find (name))
    {
        juce::String ignored;
        auto preset = UserPresets::load (*found, ignored);

        if (entry != nullptr)
            *entry = std::move (found);

        return preset;
    }

    return std::nullopt;
}

//==============================================================================
std::vector<PresetManager::Program> PresetManager::getPrograms() const
{
    std::vector<Program> programs;
    const auto& factory = FactoryPresets::getAll();

    for (size_t i = 0; i < factory.size(); ++i)
        programs.push_back ({ factory[i].name, factory[i].category, std::nullopt, (int) i });

    for (auto& entry : userPresets.scan())
        programs.push_back ({ entry.name, entry.category, entry, -1 });

    return programs;
}

int PresetManager::indexOf (const std::vector<Program>& programs) const
{
    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& program = programs[i];
        // User presets are told apart by file, so equal names in two folders stay distinct. A
        // factory preset is matched by name, and only while no user file is current.
        const auto isCurrent = program.entry.has_value()
                                   ? currentEntry.has_value() && currentEntry->file == program.entry->file
                                   : ! currentEntry.has_value() && currentPreset.has_value() && currentPreset->name == program.name;

        if (isCurrent)
            return (int) i;
    }

    return -1;
}

bool PresetManager::load (const Program& program)
{
    if (program.entry.has_value())
        return loadUserPreset (*program.entry);

    const auto& factory = FactoryPresets::getAll();

    if (! juce::isPositiveAndBelow (program.factoryIndex, (int) factory.size()))
        return false;

    load (factory[(size_t) program.factoryIndex]);
    return true;
}

void PresetManager::step (int delta)
{
    const auto programs = getPrograms();
    const auto count = (int) programs.size();

    if (count == 0)
        return;

    const auto position = indexOf (programs);
    // The remainder of a negative number is negative in C++, hence the added count: with 10
    // programs, one step back from 0 gives (-1 + 10) % 10 = 9, and one forward from 9 gives 0.
    const auto next = position < 0 ? (delta > 0 ? 0 : count - 1) : ((position + delta) % count + count) % count;
    load (programs[(size_t) next]);
}

void PresetManager::load (const Preset& preset, std::optional<Entry> entry)
{
    {
        // The whole preset, its tree properties included, is one step of the edit history.
        auto& state = *processor.parameters.valueTreeState;
        // Both values must be read before applyPreset() overwrites them. It writes the tree
        // without an undo manager, so the two changes are added to the step by hand below.
        const auto removeDcBefore = state.state.getProperty (stateProperties::removeDc);
        const auto nameBefore = state.state.getProperty (stateProperties::presetName);
        const EditHistory::ScopedStep step (processor.editHistory, "Load " + preset.name);

        // The tree's name changes inside: taken up below, with the file it came from.
        const juce::ScopedValueSetter<bool> loading (isLoading, true);
        applyPreset (processor, preset);

        for (const auto& [property, before] : { std::pair (stateProperties::removeDc, removeDcBefore),
                                                std::pair (stateProperties::presetName, nameBefore) })
            processor.editHistory.addToStep (std::make_unique<StatePropertyChange> (state, property, before, state.state.getProperty (property)));
    }

    // With currentName equal to the tree's name, an update still pending does not resolve again,
    // and the entry given here is kept.
    currentName = preset.name;
    currentPreset = preset;
    currentEntry = std::move (entry);
    update();
}

bool PresetManager::loadUserPreset (const Entry& entry)
{
    // A refused file leaves its reason in lastError and returns before the processor is touched.
    const auto preset = UserPresets::load (entry, lastError);

    if (! preset.has_value())
        return false;

    load (*preset, entry);
    return true;
}

PresetManager::SaveResult PresetManager::save (const juce::String& name, const juce::String& category, bool overwrite)
{
    const auto file = userPresets.fileFor (name, category);

    if (! file.has_value())
    {
        lastError = "\"" + name + "\" cannot be a preset's name";
        return SaveResult::failed;
    }

    // Reported apart from a failure, so the caller can ask the user and call again with
    // `overwrite` set.
    if (file->exists() && ! overwrite)
    {
        lastError = "a preset called \"" + file->getFileNameWithoutExtension() + "\" already exists";
        return SaveResult::exists;
    }

    const auto folder = file->getParentDirectory();
    // The name is taken from the file, so the preset, the tree and the entry agree even where
    // fileFor() altered what was typed. A file directly in the presets folder has an empty
    // category.
    const Entry entry { file->getFileNameWithoutExtension(), folder == userPresets.getFolder() ? juce::String() : folder.getFileName(), *file };
    auto preset = capturePreset (processor, entry.name, entry.category);

    // The current preset and the tree's name change only after the file is written, so a failed
    // save leaves them as they were.
    if (! PresetFile::save (preset, *file, overwrite, lastError))
        return SaveResult::failed;

    {
        const juce::ScopedValueSetter<bool> loading (isLoading, true);
        setCurrentPresetName (processor, entry.name);
    }

    currentName = entry.name;
    currentPreset = std::move (preset);
    currentEntry = entry;
    update();
    return SaveResult::saved;
}

bool PresetManager::deleteCurrent()
{
    if (! currentEntry.has_value())
        return false;

    const auto& file = currentEntry->file;

    // The file is deleted outright only when it cannot be moved to the trash. `file` refers into
    // currentEntry and must not be used after the reset below.
    if (! file.moveToTrash() && ! file.deleteFile())
    {
        lastError = "cannot delete " + file.getFullPathName();
        return false;
    }

    currentEntry.reset();
    update();
    return true;
}

//==============================================================================
juce::StringArray PresetManager::getParameterIDs() const
{
    // This filter has to select the same parameters as matchesPreset() compares, or a change could
    // go by without the mark being updated.
    juce::StringArray ids;

    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! isKeptAcrossPresets (parameter->paramID))
                ids.add (parameter->paramID);

    return ids;
}

void PresetManager::settingsChanged()
{
    update();
}

void PresetManager::resolve()
{
    currentName = getCurrentPresetName (processor);
    // Cleared first because findPreset() leaves the entry alone for factory presets and unknown
    // names.
    currentEntry.reset();
    currentPreset = findPreset (currentName, &currentEntry);
}

void PresetManager::update()
{
    modified = currentPreset.has_value() && ! matchesPreset (processor, *currentPreset);
    const auto shown = std::pair (getName(), modified);

    if (shown == lastTold)
        return;

    // Stored before the call, so a listener that causes another update() with the same name and
    // mark is not told again.
    lastTold = shown;
    listeners.call ([] (Listener& l) { l.presetChanged(); });
}

//==============================================================================
void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Listeners also hear of changes in child trees; only the root's own properties matter here.
    // Those set while loading are handled by load() and save().
    if (tree != stateTree (processor) || isLoading)
        return;

    if (property == stateProperties::presetName)
        treeChanged (true);
    else if (property == stateProperties::removeDc)
        treeChanged (false);
}

void PresetManager::valueTreeRedirected (juce::ValueTree&)
{
    treeChanged (true);
}

void PresetManager::treeChanged (bool nameMayHaveChanged)
{
    // Only ever set here, never cleared, so a later "Remove DC" change cannot drop a name change
    // still waiting. Several changes before the next cycle are taken up together.
    if (nameMayHaveChanged)
        nameToResolve = true;

    // Taken up at the next message-loop cycle: hosts may restore a session from another thread,
    // and an undo sets the name before the parameters it restores.
    triggerAsyncUpdate();
}

void PresetManager::handleAsyncUpdate()
{
    cancelPendingUpdate();

    // The exchange reads and clears the flag in one step, so a name change from another thread
    // just afterwards is kept for the next update.
    if (nameToResolve.exchange (false) && getCurrentPresetName (processor) != currentName)
        resolve();

    update();
}

} // namespace wavelith
