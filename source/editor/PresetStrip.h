#pragma once

#include "editor/PanelStyle.h"
#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace wavelith
{
//==============================================================================
/**
    The editor's preset strip: the current preset's name (with a mark while the settings differ
    from it), previous and next, and a menu of the factory presets by category and the user's
    presets by folder, with "Save", "Save As...", "Delete", "Reveal folder" and "Init".

    It shows a PresetManager and hands it what the user chose; what the current preset is and
    whether it is modified are the manager's, so the strip follows a host's session restore, an
    undo or automation as soon as the manager is told. Dialogs (names, confirmations, refusals)
    are the strip's and asynchronous; the operations behind them are public, so tools and tests
    reach them without a dialog.
*/
class PresetStrip : public juce::Component,
                    private PresetManager::Listener
{
public:
    /** The menu's item IDs: factory presets from factoryBase, the user's from userBase. */
    enum MenuItem
    {
        factoryBase = 1,
        userBase = 10001,
        saveItem = 20001,
        saveAsItem,
        deleteItem,
        revealItem,
        initItem
    };

    using SaveResult = PresetManager::SaveResult;

    /** A strip showing `manager`, which must outlive it. */
    explicit PresetStrip (PresetManager& manager);
    ~PresetStrip() override;

    /** The panel's fill and outline. */
    void setPanelStyle (const PanelStyle& style);

    //==============================================================================
    /** The name as shown, " *" appended while the settings differ from the preset. */
    juce::String getShownName() const { return nameButton.getButtonText(); }

    /** Whether the settings differ from the current preset. */
    bool isModified() const noexcept { return manager.isModified(); }

    /** The menu the name button opens. */
    juce::PopupMenu createMenu();

    /** Opens the menu under the name button. */
    void showMenu();

    /** Does what the menu item does; 0 (the menu dismissed) does nothing. */
    void menuItemChosen (int itemID);

    /** Loads the preset `delta` places after the current one in the menu's order (factory, then
        user), wrapping around.
    */
    void step (int delta) { manager.step (delta); }

    /** Loads a user preset file; a refused one changes nothing and its reason is reported. */
    bool loadUserPreset (const wavelith::UserPresets::Entry& entry);

    /** Saves the current settings as the user preset `name` in the folder `category` (empty: the
        top level). An existing file is only replaced when `overwrite` is set.
    */
    SaveResult saveUserPreset (const juce::String& name, const juce::String& category, bool overwrite)
    {
        return manager.save (name, category, overwrite);
    }

    /** The reason the last load or save failed. */
    const juce::String& getLastError() const noexcept { return manager.getLastError(); }

    const wavelith::UserPresets& getUserPresets() const noexcept { return manager.getUserPresets(); }

    juce::TextButton& getNameButton() noexcept { return nameButton; }
    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void presetChanged() override;
    void askForNameAndSave();
    void saveOverCurrent();
    void deleteCurrent();
    void revealFolder();
    void report (const juce::String& title, const juce::String& reason);

    PresetManager& manager;
    juce::ArrowButton previousButton { "Previous", 0.5f, juce::Colours::white }, nextButton { "Next", 0.0f, juce::Colours::white };
    juce::TextButton nameButton;
    PanelStyle panelStyle;

    std::vector<PresetManager::Program> menuPrograms; // what the last menu showed, by item ID

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStrip)
};

} // namespace wavelith
