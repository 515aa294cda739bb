/*
 * Shows the current preset's name between two arrows and turns clicks, keys and menu choices into
 * calls on the preset manager. The strip listens to the manager, and presetChanged() rebuilds the
 * name from the manager's state. The menu is built from a list of programs kept in menuPrograms,
 * and the chosen item's ID is turned back into an index into that same list. Menus and dialogs are
 * asynchronous: their callbacks run after the calling method has returned, so they hold a
 * SafePointer and check it before they touch the strip.
 */
#include "editor/PresetStrip.h"

#include "presets/FactoryPresets.h"

#include <algorithm>

namespace wavelith
{
namespace
{
using wavelith::FactoryPresets;
using Entry = wavelith::UserPresets::Entry;

constexpr auto modifiedMark = " *";
constexpr auto userItemMark = "user";
constexpr auto userFolderMark = " (user)";

// The framework's dialogs need a screen to place themselves on; without one (a headless
// session) they would crash, and there is nobody to answer them anyway.
bool canShowDialogs()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Only builds the options of a two-button question; the caller shows it. The callbacks here act on
// result 1, the first button (`yes`), and treat anything else as a refusal.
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
PresetStrip::PresetStrip (PresetManager& managerToShow)
    : manager (managerToShow)
{
    // Each button can take the focus itself. A key it does not use, such as an arrow, travels up
    // to the strip's keyPressed(), so stepping works whichever of them has the focus.
    for (auto* button : std::initializer_list<juce::Button*> { &previousButton, &nameButton, &nextButton })
    {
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
    manager.addListener (this);
    // Registering only covers later changes, so the present name is fetched once by hand.
    presetChanged();
}

PresetStrip::~PresetStrip()
{
    // The manager is held by reference and can outlive the strip, so it must not keep a pointer to
    // it.
    manager.removeListener (this);
}

void PresetStrip::setPanelStyle (const PanelStyle& style)
{
    panelStyle = style;
    repaint();
}

void PresetStrip::presetChanged()
{
    const auto shown = manager.getName() + (manager.isModified() ? modifiedMark : "");

    if (nameButton.getButtonText() != shown)
        nameButton.setButtonText (shown);
}

//==============================================================================
juce::PopupMenu PresetStrip::createMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");

    // Kept as a member because the choice arrives after this method has returned: menuItemChosen()
    // must look the index up in the list the menu was made from, not in one fetched later.
    menuPrograms = manager.getPrograms();
    const auto current = manager.indexOf (menuPrograms);
    // A program without an entry counts as a factory one. The code below relies on the factory
    // programs coming first in the list, since it uses this count as the index where the user's
    // begin.
    const auto numFactory = (int) std::count_if (menuPrograms.begin(), menuPrograms.end(),
                                                 [] (const auto& program) { return ! program.entry.has_value(); });
    // Two separate ID ranges, one per kind. With 3 factory programs, index 2 becomes factoryBase +
    // 2 and index 4 becomes userBase + 1.
    const auto itemOf = [numFactory] (int index) { return index < numFactory ? factoryBase + index : userBase + index - numFactory; };
    const auto count = (int) menuPrograms.size();

    // The outer loop has no increment: the inner one moves `i` past a whole category, and always
    // by at least one, as the first program matches its own category. Only neighbours are grouped,
    // so a category whose programs lie apart in the list would get one submenu per run.
    for (int i = 0; i < numFactory;)
    {
        juce::PopupMenu category;
        const auto& name = menuPrograms[(size_t) i].category;

        for (; i < numFactory && menuPrograms[(size_t) i].category == name; ++i)
            category.addItem (itemOf (i), menuPrograms[(size_t) i].name, true, i == current);

        menu.addSubMenu (name, category);
    }

    // The user's entries are marked, so that one named like a factory preset or category is
    // told apart from it: the items carry "user" where a shortcut would stand, the folders a
    // suffix (a submenu shows no shortcut).
    const auto addUserItem = [&] (juce::PopupMenu& to, int index)
    {
        juce::PopupMenu::Item item (menuPrograms[(size_t) index].name);
        item.itemID = itemOf (index);
        item.isTicked = index == current;
        item.shortcutKeyDescription = userItemMark;
        to.addItem (std::move (item));
    };

    if (numFactory < count)
    {
        menu.addSectionHeader ("User");

        for (int i = numFactory; i < count;)
        {
            const auto& folder = menuPrograms[(size_t) i].category;

            // A preset outside any folder goes straight into the main menu. `i` must advance here,
            // as the grouping loop below is skipped.
            if (folder.isEmpty())
            {
                addUserItem (menu, i++);
                continue;
            }

            juce::PopupMenu category;

            for (; i < count && menuPrograms[(size_t) i].category == folder; ++i)
                addUserItem (category, i);

            menu.addSubMenu (folder + userFolderMark, category);
        }
    }

    menu.addSeparator();
    menu.addItem (saveItem, "Save");
    menu.addItem (saveAsItem, "Save As...");
    // Only a user preset has an entry, so Delete is greyed out while a factory preset is current.
    menu.addItem (deleteItem, "Delete", manager.getCurrentEntry().has_value());
    menu.addItem (revealItem, "Reveal folder");
    menu.addItem (initItem, "Init");
    return menu;
}

void PresetStrip::showMenu()
{
    // The strip may be destroyed while the menu is open, for instance when the editor closes; the
    // SafePointer is then null and the choice is dropped.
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
    // Undoes the numbering of createMenu(): with 3 factory presets, userBase + 1 gives 1 + 3 = 4.
    // For an ID below userBase the cast wraps to a meaningless number, so the index is used only
    // after the range checks below.
    const auto userIndex = (size_t) (itemID - userBase) + factory.size();

    if (itemID >= factoryBase && itemID < factoryBase + (int) factory.size())
        manager.load (factory[(size_t) (itemID - factoryBase)]);
    else if (itemID >= userBase && itemID < userBase + (int) menuPrograms.size() && userIndex < menuPrograms.size()
             && menuPrograms[userIndex].entry.has_value())
        loadUserPreset (*menuPrograms[userIndex].entry);
    else if (itemID == saveItem)
        manager.getCurrentEntry().has_value() ? saveOverCurrent() : askForNameAndSave();
    else if (itemID == saveAsItem)
        askForNameAndSave();
    else if (itemID == deleteItem)
        deleteCurrent();
    else if (itemID == revealItem)
        revealFolder();
    else if (itemID == initItem)
        manager.load (FactoryPresets::getInit());
}

bool PresetStrip::loadUserPreset (const Entry& entry)
{
    // The manager's error text is read straight after the failed call, before another operation
    // can replace it.
    if (manager.loadUserPreset (entry))
        return true;

    report ("Cannot load the preset", manager.getLastError());
    return false;
}

//==============================================================================
void PresetStrip::askForNameAndSave()
{
    if (! canShowDialogs())
        return;

    // Not owned by the strip: the `true` that ends the enterModalState() call makes the framework
    // delete the window once it is dismissed. That happens after the callback has run, so the
    // callback can still read the text fields.
    auto* window = new juce::AlertWindow ("Save Preset", "A name for the preset, and a folder to keep it in (may be empty).",
                                          juce::MessageBoxIconType::NoIcon, this);
    const auto& current = manager.getCurrentPreset();
    const auto& currentEntry = manager.getCurrentEntry();
    window->addTextEditor ("name", current.has_value() ? current->name : juce::String(), "Name");
    window->addTextEditor ("folder", currentEntry.has_value() ? currentEntry->category : juce::String(), "Folder");
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    window->enterModalState (true, juce::ModalCallbackFunction::create ([safe = SafePointer<PresetStrip> (this), window] (int result)
    {
        if (result != 1 || safe == nullptr)
            return;

        const auto name = window->getTextEditorContents ("name");
        const auto folder = window->getTextEditorContents ("folder");
        // The first attempt must not replace anything. If the name is taken the outcome is
        // `exists`, and only a yes to the second question repeats the call with replacing allowed.
        const auto outcome = safe->saveUserPreset (name, folder, false);

        if (outcome == SaveResult::failed)
        {
            safe->report ("Cannot save the preset", safe->getLastError());
        }
        else if (outcome == SaveResult::exists)
        {
            // The name and folder are copied into the callback, because the window they were typed
            // in is gone by the time this question is answered.
            juce::AlertWindow::showAsync (question ("Replace Preset", "A preset called \"" + name + "\" already exists. Replace it?", "Replace", safe),
                                          [safe, name, folder] (int replace)
                                          {
                                              if (replace == 1 && safe != nullptr
                                                  && safe->saveUserPreset (name, folder, true) == SaveResult::failed)
                                                  safe->report ("Cannot save the preset", safe->getLastError());
                                          });
        }
    }), true);
}

void PresetStrip::saveOverCurrent()
{
    if (! canShowDialogs())
        return;

    // A copy, not a reference: another preset may become current while the question is open, and
    // the answer must apply to the name and folder it was asked about.
    const auto entry = *manager.getCurrentEntry();

    juce::AlertWindow::showAsync (question ("Save Preset", "Replace \"" + entry.name + "\" with the current settings?", "Replace", this),
                                  [safe = SafePointer<PresetStrip> (this), entry] (int replace)
                                  {
                                      if (replace == 1 && safe != nullptr
                                          && safe->saveUserPreset (entry.name, entry.category, true) == SaveResult::failed)
                                          safe->report ("Cannot save the preset", safe->getLastError());
                                  });
}

void PresetStrip::deleteCurrent()
{
    // The menu item is disabled without an entry, but the current preset may have changed since
    // the menu was built, so the entry is checked again before it is dereferenced.
    if (! manager.getCurrentEntry().has_value() || ! canShowDialogs())
        return;

    const auto entry = *manager.getCurrentEntry();

    juce::AlertWindow::showAsync (question ("Delete Preset", "Move \"" + entry.name + "\" to the trash?", "Delete", this),
                                  [safe = SafePointer<PresetStrip> (this), entry] (int confirmed)
                                  {
                                      // Only the preset the question named, if it is still the current one.
                                      if (confirmed != 1 || safe == nullptr)
                                          return;

                                      const auto& current = safe->manager.getCurrentEntry();

                                      if (current.has_value() && current->file == entry.file && ! safe->manager.deleteCurrent())
                                          safe->report ("Cannot delete the preset", safe->getLastError());
                                  });
}

void PresetStrip::revealFolder()
{
    const auto& folder = manager.getUserPresets().getFolder();

    // Creating a folder that already exists succeeds, so this matters only before the first preset
    // is saved, when there may be nothing to reveal yet.
    if (! folder.createDirectory())
    {
        report ("Cannot open the preset folder", "cannot create " + folder.getFullPathName());
        return;
    }

    folder.revealToUser();
}

// Without a display the message is dropped silently, so a caller that needs the outcome must use
// its own return value, as loadUserPreset() does.
void PresetStrip::report (const juce::String& title, const juce::String& reason)
{
    if (! canShowDialogs())
        return;

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (reason)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  // A function, not a null callback: JUCE 8 runs a box without
                                  // one in a modal loop of its own, which would block the host.
                                  [] (int) {});
}

//==============================================================================
void PresetStrip::paint (juce::Graphics& g)
{
    g.setColour (panelStyle.backgroundColour);
    g.fillRect (getLocalBounds());
    g.setColour (panelStyle.lineColour);
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void PresetStrip::resized()
{
    auto area = getLocalBounds().reduced (4);
    // The arrows get square areas as wide as the strip's inner height, and the name takes what is
    // left. At a height of 32 the inner height is 24, and each arrow is 16 by 16 after its own
    // margin.
    const auto arrowWidth = area.getHeight();
    previousButton.setBounds (area.removeFromLeft (arrowWidth).reduced (4));
    nextButton.setBounds (area.removeFromRight (arrowWidth).reduced (4));
    nameButton.setBounds (area.reduced (2, 0));
}

// Handles the keys whatever their outcome, so true means the key was used, not that the preset
// changed. Other keys return false and go on to the parent component.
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
