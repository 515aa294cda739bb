/*
 * Shows the current preset's name between two arrows, with a menu for choosing, saving and
 * deleting presets. Menu picks and steps end in load(), which applies a preset and remembers it as
 * current; saving goes through saveUserPreset(), which makes the new file current in the same way.
 * refresh() compares those remembered values with the processor's state tree, from a timer as well
 * as after each change made here. A preset name in the tree that differs from currentName makes it
 * look the preset up afresh. The IDs of user items in the menu are indexes into menuEntries, so
 * createMenu() must fill that list before menuItemChosen() can use them.
 */
#include "editor/PresetStrip.h"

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
using wavelith::FactoryPresets;
using wavelith::Preset;
using Entry = wavelith::UserPresets::Entry;

constexpr auto modifiedMark = " *";
constexpr auto untitled = "Untitled";

// The framework's dialogs need a screen to place themselves on; without one (a headless
// session) they would crash, and there is nobody to answer them anyway.
bool canShowDialogs()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The callers take a result of 1 as a press of `yes` and treat anything else as a refusal, so the
// order of the two buttons matters.
juce::MessageBoxOptions question (const juce::String& title, const juce::String& message, const juce::String& yes,
                                  juce::Component* owner)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::QuestionIcon)
        .withTitle (title)
        .withMessage (message)
        .withButton (yes)
        .withButton ("Cancel")
        .withAssociatedComponent (owner);
}
} // namespace

//==============================================================================
PresetStrip::PresetStrip (WavelithAudioProcessor& processorToUse, wavelith::UserPresets userPresetsToUse)
    : processor (processorToUse), userPresets (std::move (userPresetsToUse))
{
    for (auto* button : std::initializer_list<juce::Button*> { &previousButton, &nameButton, &nextButton })
    {
        // A key that a focused button does not use travels up to its parent, so the arrow keys
        // reach keyPressed() below whichever button has the focus.
        button->setWantsKeyboardFocus (true);
        addAndMakeVisible (button);
    }

    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    nameButton.setTooltip ("Presets");
    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    nameButton.onClick = [this] { showMenu(); };

    setWantsKeyboardFocus (true);
    refresh();

    // The name and the mark follow the parameters, which hosts, automation and the other
    // controls move without telling the strip.
    startTimerHz (5);
}

PresetStrip::~PresetStrip() = default;

void PresetStrip::setPanelStyle (const PanelStyle& style)
{
    panelStyle = style;
    repaint();
}

//==============================================================================
juce::PopupMenu PresetStrip::createMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");

    const auto& factory = FactoryPresets::getAll();
    // Ticks a factory preset only while no user entry is current, so a user preset that shares its
    // name does not tick both items.
    const auto isCurrentFactory = [this] (const Preset& preset)
    {
        return ! currentEntry.has_value() && currentPreset.has_value() && currentPreset->name == preset.name;
    };

    // The inner loop moves i on, one run of equal categories at a time, and takes at least one
    // preset per pass. Presets of a category must therefore be neighbours in the list, or it would
    // get two submenus. Categories A, A, B give A the IDs 1 and 2 and B the ID 3.
    for (size_t i = 0; i < factory.size();)
    {
        juce::PopupMenu category;
        const auto& name = factory[i].category;

        for (; i < factory.size() && factory[i].category == name; ++i)
            category.addItem (factoryBase + (int) i, factory[i].name, true, isCurrentFactory (factory[i]));

        menu.addSubMenu (name, category);
    }

    // Kept as a member because the choice arrives later: an ID must lead to the entry that was
    // shown, even if the folder has changed on disk while the menu was open.
    menuEntries = userPresets.scan();

    if (! menuEntries.empty())
    {
        menu.addSectionHeader ("User");
        const auto isCurrentEntry = [this] (const Entry& entry) { return currentEntry.has_value() && currentEntry->file == entry.file; };

        for (size_t i = 0; i < menuEntries.size();)
        {
            const auto& folder = menuEntries[i].category;

            // Entries of the top level go straight into the menu; only those in a folder get a
            // submenu, grouped by runs as above.
            if (folder.isEmpty())
            {
                menu.addItem (userBase + (int) i, menuEntries[i].name, true, isCurrentEntry (menuEntries[i]));
                ++i;
                continue;
            }

            juce::PopupMenu category;

            for (; i < menuEntries.size() && menuEntries[i].category == folder; ++i)
                category.addItem (userBase + (int) i, menuEntries[i].name, true, isCurrentEntry (menuEntries[i]));

            menu.addSubMenu (folder, category);
        }
    }

    menu.addSeparator();
    menu.addItem (saveItem, "Save");
    menu.addItem (saveAsItem, "Save As...");
    menu.addItem (deleteItem, "Delete", currentEntry.has_value());
    menu.addItem (revealItem, "Reveal folder");
    menu.addItem (initItem, "Init");
    return menu;
}

void PresetStrip::showMenu()
{
    // The menu returns at once and answers later, when the editor may already be closed. The safe
    // pointer is null by then, and the choice is dropped.
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&nameButton),
                                [safe = juce::Component::SafePointer<PresetStrip> (this)] (int itemID)
                                {
                                    if (safe != nullptr)
                                        safe->menuItemChosen (itemID);
                                });
}

void PresetStrip::menuItemChosen (int itemID)
{
    const auto& factory = FactoryPresets::getAll();

    // IDs turn back into indexes by subtracting the base: with 3 factory presets, IDs 1 to 3 give
    // indexes 0 to 2. The bases are 10000 apart, and a longer factory list would take over IDs
    // meant for user presets, as this branch is tested first. A dismissed menu sends 0, which no
    // branch accepts.
    if (itemID >= factoryBase && itemID < factoryBase + (int) factory.size())
        load (factory[(size_t) (itemID - factoryBase)], std::nullopt);
    else if (itemID >= userBase && itemID < userBase + (int) menuEntries.size())
        loadUserPreset (menuEntries[(size_t) (itemID - userBase)]);
    else if (itemID == saveItem)
        currentEntry.has_value() ? saveOverCurrent() : askForNameAndSave();
    else if (itemID == saveAsItem)
        askForNameAndSave();
    else if (itemID == deleteItem)
        deleteCurrent();
    else if (itemID == revealItem)
        revealFolder();
    else if (itemID == initItem)
        load (FactoryPresets::getInit(), std::nullopt);
}

void PresetStrip::step (int delta)
{
    const auto& factory = FactoryPresets::getAll();
    // Scanned anew at each step, not taken from menuEntries, so stepping works before a menu was
    // ever opened and sees files added since.
    const auto entries = userPresets.scan();
    // Factory and user presets form one ring of positions, factory first. With 3 factory and 2
    // user presets count is 5: forward from 4 gives 5 % 5 = 0, and backward from 0 gives (-1 % 5 +
    // 5) % 5 = 4. Adding count is needed because % keeps the minus sign in C++.
    const auto count = (int) (factory.size() + entries.size());
    auto position = -1;

    for (int i = 0; i < count && position < 0; ++i)
    {
        // User presets are told apart by file, not by name, since two folders may hold presets of
        // the same name.
        const auto isCurrent = i < (int) factory.size()
                                   ? ! currentEntry.has_value() && currentPreset.has_value() && currentPreset->name == factory[(size_t) i].name
                                   : currentEntry.has_value() && currentEntry->file == entries[(size_t) i - factory.size()].file;
        position = isCurrent ? i : -1;
    }

    // From no preset at all, forward starts at the first and backward at the last.
    const auto next = position < 0 ? (delta > 0 ? 0 : count - 1) : ((position + delta) % count + count) % count;

    if (next < (int) factory.size())
        load (factory[(size_t) next], std::nullopt);
    else
        loadUserPreset (entries[(size_t) next - factory.size()]);
}

bool PresetStrip::loadUserPreset (const Entry& entry)
{
    // A failure leaves its reason in lastError, which report() then shows; load() is not reached,
    // so the current preset and the settings stay as they were.
    const auto preset = wavelith::UserPresets::load (entry, lastError);

    if (! preset.has_value())
    {
        report ("Cannot load the preset");
        return false;
    }

    load (*preset, entry);
    return true;
}

PresetStrip::SaveResult PresetStrip::saveUserPreset (const juce::String& name, const juce::String& category, bool overwrite)
{
    const auto file = userPresets.fileFor (name, category);

    if (! file.has_value())
    {
        lastError = "\"" + name + "\" cannot be a preset's name";
        return SaveResult::failed;
    }

    // The caller learns of the clash through `exists` and may ask the user, then call again with
    // overwrite set.
    if (file->exists() && ! overwrite)
    {
        lastError = "a preset called \"" + file->getFileNameWithoutExtension() + "\" already exists";
        return SaveResult::exists;
    }

    const auto folder = file->getParentDirectory();
    // Built from the file, not from the text passed in, so that the entry carries the name the
    // file really has. A file Deep in the subfolder Bass gives the name "Deep" and the category
    // "Bass"; directly in the user folder the category is empty.
    const Entry entry { file->getFileNameWithoutExtension(), folder == userPresets.getFolder() ? juce::String() : folder.getFileName(), *file };
    auto preset = wavelith::capturePreset (processor, entry.name, entry.category);

    // Nothing the strip remembers has changed up to here, so a failed write leaves the old preset
    // current.
    if (! wavelith::PresetFile::save (preset, *file, overwrite, lastError))
        return SaveResult::failed;

    // The tree and currentName get the same name before refresh() runs, so it does not look the
    // preset up again. A lookup tries the factory presets first and would pick one of the same
    // name over the file just saved.
    wavelith::setCurrentPresetName (processor, entry.name);
    currentName = entry.name;
    currentPreset = std::move (preset);
    currentEntry = entry;
    refresh();
    return SaveResult::saved;
}

//==============================================================================
void PresetStrip::refresh()
{
    const auto name = wavelith::getCurrentPresetName (processor);

    // An empty name equals the initial currentName, so without `resolved` a session with no preset
    // name would never be looked up.
    if (! resolved || name != currentName)
        resolveCurrent (name);

    // With no preset to compare with, as when the named one cannot be found, the settings never
    // count as modified and the tree's name is shown without a mark.
    modified = currentPreset.has_value() && ! wavelith::matchesPreset (processor, *currentPreset);
    const auto shown = (currentPreset.has_value() ? currentPreset->name : (currentName.isEmpty() ? juce::String (untitled) : currentName))
                       + (modified ? modifiedMark : "");

    // This runs several times a second, so the button is touched only when its text really
    // changes.
    if (nameButton.getButtonText() != shown)
        nameButton.setButtonText (shown);
}

void PresetStrip::resolveCurrent (const juce::String& name)
{
    // Set even if the search below finds nothing; otherwise each tick of the timer would search
    // the disk again for a missing preset.
    resolved = true;
    currentName = name;
    currentPreset.reset();
    currentEntry.reset();

    if (name.isEmpty())
    {
        // A session from before presets: it is Init when it still sounds like it.
        if (wavelith::matchesPreset (processor, FactoryPresets::getInit()))
            currentPreset = FactoryPresets::getInit();
    }
    else if (const auto* factory = FactoryPresets::find (name))
    {
        // currentEntry stays empty for a factory preset. That is how the rest of the strip tells
        // the two kinds apart, for instance to enable "Delete".
        currentPreset = *factory;
    }
    else if (auto entry = userPresets.find (name))
    {
        // The lookup can run from the timer, without the user having asked for anything, so a
        // failure opens no dialog and leaves lastError alone. The entry is still kept, and only
        // the comparison is lost.
        juce::String ignored;
        currentPreset = wavelith::UserPresets::load (*entry, ignored);
        currentEntry = std::move (entry);
    }
}

// `entry` is the preset's file for a user preset and std::nullopt for a factory preset or Init.
void PresetStrip::load (const Preset& preset, std::optional<Entry> entry)
{
    {
        // The whole preset, its tree properties included, is one step of the edit history.
        auto& state = *processor.parameters.valueTreeState;
        // Both properties are read before applyPreset() so that the history gets the values from
        // before the load; the loop below pairs them with the values found afterwards.
        const auto removeDcBefore = state.state.getProperty (wavelith::stateProperties::removeDc);
        const auto nameBefore = state.state.getProperty (wavelith::stateProperties::presetName);
        // Stays open until the end of this block, so the property changes must be added inside it
        // to join the parameter changes in one undo.
        const EditHistory::ScopedStep step (processor.editHistory, "Load " + preset.name);
        wavelith::applyPreset (processor, preset);

        for (const auto& [property, before] : { std::pair (wavelith::stateProperties::removeDc, removeDcBefore),
                                                std::pair (wavelith::stateProperties::presetName, nameBefore) })
            processor.editHistory.addToStep (std::make_unique<StatePropertyChange> (state, property, before, state.state.getProperty (property)));
    }

    // Set after the step has closed and before refresh(), which would otherwise see an unfamiliar
    // name in the tree and search for a preset already at hand.
    currentName = preset.name;
    currentPreset = preset;
    currentEntry = std::move (entry);
    refresh();
}

//==============================================================================
void PresetStrip::askForNameAndSave()
{
    if (! canShowDialogs())
        return;

    // Not leaked: the `true` that ends the enterModalState() call hands the window over to be
    // deleted once it is dismissed.
    auto* window = new juce::AlertWindow ("Save Preset", "A name for the preset, and a folder to keep it in (may be empty).",
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", currentPreset.has_value() ? currentPreset->name : juce::String(), "Name");
    window->addTextEditor ("folder", currentEntry.has_value() ? currentEntry->category : juce::String(), "Folder");
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    window->enterModalState (true, juce::ModalCallbackFunction::create ([safe = SafePointer<PresetStrip> (this), window] (int result)
    {
        // 1 is the Save button or the return key, 0 is Cancel or escape. The window outlives the
        // strip if the editor closes first, hence the second test.
        if (result != 1 || safe == nullptr)
            return;

        // Copied out here because the window is deleted after this callback, while the question
        // about replacing is answered later still.
        const auto name = window->getTextEditorContents ("name");
        const auto folder = window->getTextEditorContents ("folder");
        // The first attempt never overwrites. Only a confirmed second one, with the same name and
        // folder, does.
        const auto outcome = safe->saveUserPreset (name, folder, false);

        if (outcome == SaveResult::failed)
        {
            safe->report ("Cannot save the preset");
        }
        else if (outcome == SaveResult::exists)
        {
            juce::AlertWindow::showAsync (question ("Replace Preset", "A preset called \"" + name + "\" already exists. Replace it?", "Replace", safe),
                                          [safe, name, folder] (int replace)
                                          {
                                              if (replace == 1 && safe != nullptr
                                                  && safe->saveUserPreset (name, folder, true) == SaveResult::failed)
                                                  safe->report ("Cannot save the preset");
                                          });
        }
    }), true);
}

void PresetStrip::saveOverCurrent()
{
    if (! canShowDialogs())
        return;

    // The caller must have checked that there is a current entry. The copy makes sure that the
    // preset named in the question is the one replaced, even if another becomes current before the
    // answer. The settings, though, are captured when the answer comes.
    const auto entry = *currentEntry;

    juce::AlertWindow::showAsync (question ("Save Preset", "Replace \"" + entry.name + "\" with the current settings?", "Replace", this),
                                  [safe = SafePointer<PresetStrip> (this), entry] (int replace)
                                  {
                                      if (replace == 1 && safe != nullptr
                                          && safe->saveUserPreset (entry.name, entry.category, true) == SaveResult::failed)
                                          safe->report ("Cannot save the preset");
                                  });
}

void PresetStrip::deleteCurrent()
{
    if (! currentEntry.has_value() || ! canShowDialogs())
        return;

    const auto entry = *currentEntry;

    juce::AlertWindow::showAsync (question ("Delete Preset", "Move \"" + entry.name + "\" to the trash?", "Delete", this),
                                  [safe = SafePointer<PresetStrip> (this), entry] (int confirmed)
                                  {
                                      if (confirmed != 1 || safe == nullptr)
                                          return;

                                      // Deletes the file outright only where it cannot be moved to
                                      // the trash.
                                      if (! entry.file.moveToTrash() && ! entry.file.deleteFile())
                                      {
                                          safe->lastError = "cannot delete " + entry.file.getFullPathName();
                                          safe->report ("Cannot delete the preset");
                                          return;
                                      }

                                      // The settings stay; they just have no file any more.
                                      safe->currentEntry.reset();
                                      // The name in the tree has not changed, so no new lookup
                                      // happens and currentPreset remains for the comparison.
                                      safe->refresh();
                                  });
}

void PresetStrip::revealFolder()
{
    const auto& folder = userPresets.getFolder();

    // Succeeds too when the folder already exists, so the first use creates it and later ones just
    // open it.
    if (! folder.createDirectory())
    {
        lastError = "cannot create " + folder.getFullPathName();
        report ("Cannot open the preset folder");
        return;
    }

    folder.revealToUser();
}

void PresetStrip::report (const juce::String& title)
{
    // The callers fill lastError beforehand, so the reason can still be read through
    // getLastError() when no dialog can appear.
    if (! canShowDialogs())
        return;

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (lastError)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  // A function, not a null callback: JUCE 8 runs a box without
                                  // one in a modal loop of its own, which would block the host.
                                  [] (int) {});
}

//==============================================================================
void PresetStrip::timerCallback()
{
    refresh();
}

void PresetStrip::refreshOnlyWhenAsked()
{
    // Loading and saving still refresh the strip themselves, but changes made elsewhere now show
    // only when the owner calls refresh().
    stopTimer();
}

void PresetStrip::paint (juce::Graphics& g)
{
    g.setColour (panelStyle.backgroundColour);
    g.fillRect (getLocalBounds());
    g.setColour (panelStyle.lineColour);
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void PresetStrip::resized()
{
    // The arrows take square cells off both ends and the name gets the rest. At 300 by 32 the area
    // is 292 by 24: each arrow gets a cell of 24, drawn 16 wide, and the name 292 - 48 - 4 = 240.
    auto area = getLocalBounds().reduced (4);
    const auto arrowWidth = area.getHeight();
    previousButton.setBounds (area.removeFromLeft (arrowWidth).reduced (4));
    nextButton.setBounds (area.removeFromRight (arrowWidth).reduced (4));
    nameButton.setBounds (area.reduced (2, 0));
}

// Returning false for other keys passes them on to the parent, so that shortcuts of the editor or
// the host keep working.
bool PresetStrip::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::upKey))
        step (-1);
    else if (key.isKeyCode (juce::KeyPress::rightKey) || key.isKeyCode (juce::KeyPress::downKey))
        step (1);
    else if (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey))
        showMenu();
    else
        return false;

    return true;
}

} // namespace wavelith
