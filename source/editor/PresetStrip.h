#pragma once

#include "editor/PanelStyle.h"
#include "presets/Preset.h"
#include "presets/UserPresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace wavelith
{
class WavelithAudioProcessor;

//==============================================================================
/**
    The editor's preset strip: the current preset's name (with a mark while the settings differ
    from it), previous and next, and a menu of the factory presets by category and the user's
    presets by folder, with "Save", "Save As...", "Delete", "Reveal folder" and "Init".

    The name follows the state tree, so it is right after a host restores a session or an undo
    moves the parameters. Dialogs (names, confirmations, refusals) are asynchronous; the
    operations behind them are public, so tools and tests reach them without a dialog.
*/
class PresetStrip : public juce::Component,
                    private juce::Timer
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

    /** A strip for `processor`'s presets, with the user's presets in `userPresets`'s folder. */
    explicit PresetStrip (WavelithAudioProcessor& processor, wavelith::UserPresets userPresets = wavelith::UserPresets());
    ~PresetStrip() override;

    /** The panel's fill and outline. */
    void setPanelStyle (const PanelStyle& style);

    //==============================================================================
    /** The name as shown, " *" appended while the settings differ from the preset. */
    juce::String getShownName() const { return nameButton.getButtonText(); }

    /** Whether the settings differ from the current preset. */
    bool isModified() const noexcept { return modified; }

    /** The menu the name button opens. */
    juce::PopupMenu createMenu();

    /** Opens the menu under the name button. */
    void showMenu();

    /** Does what the menu item does; 0 (the menu dismissed) does nothing. */
    void menuItemChosen (int itemID);

    /** Loads the preset `delta` places after the current one in the menu's order (factory, then
        user), wrapping around.
    */
    void step (int delta);

    /** Loads a user preset file; a refused one changes nothing and its reason is reported. */
    bool loadUserPreset (const wavelith::UserPresets::Entry& entry);

    /** The outcome of saving. */
    enum class SaveResult { saved, exists, failed };

    /** Saves the current settings as the user preset `name` in the folder `category` (empty: the
        top level). An existing file is only replaced when `overwrite` is set.
    */
    SaveResult saveUserPreset (const juce::String& name, const juce::String& category, bool overwrite);

    /** The reason the last load or save failed. */
    const juce::String& getLastError() const noexcept { return lastError; }

    const wavelith::UserPresets& getUserPresets() const noexcept { return userPresets; }

    /** Shows the state tree's preset name and whether the settings still match it. The strip
        also calls this a few times a second.
    */
    void refresh();

    /** Stops the strip's own timer: its owner calls refresh() a few times a second from a tick it
        already has.
    */
    void refreshOnlyWhenAsked();

    juce::TextButton& getNameButton() noexcept { return nameButton; }
    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void timerCallback() override;
    void load (const wavelith::Preset& preset, std::optional<wavelith::UserPresets::Entry> entry);
    void resolveCurrent (const juce::String& name);
    void askForNameAndSave();
    void saveOverCurrent();
    void deleteCurrent();
    void revealFolder();
    void report (const juce::String& title);

    WavelithAudioProcessor& processor;
    wavelith::UserPresets userPresets;
    juce::ArrowButton previousButton { "Previous", 0.5f, juce::Colours::white }, nextButton { "Next", 0.0f, juce::Colours::white };
    juce::TextButton nameButton;
    PanelStyle panelStyle;

    // The preset the settings are compared with, and its file when it is the user's.
    juce::String currentName;
    std::optional<wavelith::Preset> currentPreset;
    std::optional<wavelith::UserPresets::Entry> currentEntry;
    bool modified = false;
    bool resolved = false; // whether currentName has been looked up at all

    std::vector<wavelith::UserPresets::Entry> menuEntries; // the user presets the last menu showed
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStrip)
};

} // namespace wavelith
