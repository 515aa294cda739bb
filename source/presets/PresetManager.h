#pragma once

#include "presets/Preset.h"
#include "presets/UserPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace wavelith
{
class WavelithAudioProcessor;

//==============================================================================
/**
    The current preset of one processor and whether the settings still match it, and the
    operations on presets (load, step, save, delete) that views and other formats' program
    lists share. It knows nothing of widgets: the editor's PresetStrip only shows it and asks
    it, and its dialogs stay in the strip.

    The name it follows is the state tree's (stateProperties::presetName), read again whenever
    that property changes or the tree is replaced (a host restoring a session, an undo, or a
    future A/B slot that brings its own name along). The "modified" mark is compared again when
    its owner reports that a preset parameter changed (settingsChanged(), which the editor's
    ParameterHub calls for getParameterIDs()) and when "Remove DC" changes in the tree: nothing
    polls.

    Message thread. A change of the tree is taken up at the next message-loop cycle, whichever
    thread made it: an undo or a restore then has set every parameter before the name is looked
    up again.
*/
class PresetManager : private juce::ValueTree::Listener,
                      private juce::AsyncUpdater
{
public:
    using Entry = UserPresets::Entry;

    /** The presets of `processor`, with the user's in `userPresets`'s folder; the processor
        must outlive this.
    */
    explicit PresetManager (WavelithAudioProcessor& processor, UserPresets userPresets = UserPresets());
    ~PresetManager() override;

    //==============================================================================
    /** Told, on the message thread, whenever the current preset, its name or its mark changed. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void presetChanged() = 0;
    };

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    //==============================================================================
    /** The current preset's name, "Untitled" when the settings come from no preset. */
    juce::String getName() const;

    /** Whether the settings differ from the current preset. */
    bool isModified() const noexcept { return modified; }

    /** The preset the settings are compared with, if any. */
    const std::optional<Preset>& getCurrentPreset() const noexcept { return currentPreset; }

    /** The current preset's file, when it is a user preset. */
    const std::optional<Entry>& getCurrentEntry() const noexcept { return currentEntry; }

    /** The preset a name stands for: a factory preset, else the user's; "" is Init when the
        settings still match it (a session from before presets). What a view of another slot's
        name looks up too.
    */
    std::optional<Preset> findPreset (const juce::String& name, std::optional<Entry>* entry = nullptr) const;

    //==============================================================================
    /** One program of the list: the factory presets in their order, then the user's (top
        level first, then by folder), as the menu and the arrows go through them.
    */
    struct Program
    {
        juce::String name;
        juce::String category;
        std::optional<Entry> entry; ///< the user's file; none for a factory preset
        int factoryIndex = -1;      ///< into FactoryPresets::getAll(), or -1
    };

    /** The programs as they are now (the user's folder is read again). */
    std::vector<Program> getPrograms() const;

    /** The current preset's index in `programs`, or -1. */
    int indexOf (const std::vector<Program>& programs) const;

    /** Loads a program; a refused user preset changes nothing and returns false (getLastError). */
    bool load (const Program& program);

    /** Loads the program `delta` places after the current one, wrapping around; from no preset,
        forward starts at the first and backward at the last.
    */
    void step (int delta);

    /** Loads a preset as one step of the edit history, its "Remove DC" and name included. */
    void load (const Preset& preset, std::optional<Entry> entry = std::nullopt);

    /** Loads a user preset file; a refused one changes nothing and returns false. */
    bool loadUserPreset (const Entry& entry);

    /** The outcome of saving. */
    enum class SaveResult { saved, exists, failed };

    /** Saves the current settings as the user preset `name` in the folder `category` (empty: the
        top level); an existing file is only replaced when `overwrite` is set.
    */
    SaveResult save (const juce::String& name, const juce::String& category, bool overwrite);

    /** Moves the current user preset's file to the trash; the settings stay, with no file. */
    bool deleteCurrent();

    /** The reason the last load, save or delete failed. */
    const juce::String& getLastError() const noexcept { return lastError; }

    const UserPresets& getUserPresets() const noexcept { return userPresets; }

    //==============================================================================
    /** The parameters a preset covers: a change of any of them may change the mark. */
    juce::StringArray getParameterIDs() const;

    /** Compares the settings with the current preset again; call it after a parameter of
        getParameterIDs() changed.
    */
    void settingsChanged();

private:
    void resolve();
    void update();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void handleAsyncUpdate() override;
    void treeChanged (bool nameMayHaveChanged);

    WavelithAudioProcessor& processor;
    UserPresets userPresets;

    juce::String currentName; // as the tree held it when last resolved
    std::optional<Preset> currentPreset;
    std::optional<Entry> currentEntry;
    bool modified = false;
    bool isLoading = false;                    // the tree's name is being set by this
    std::pair<juce::String, bool> lastTold;    // the name and mark the listeners last heard of
    std::atomic<bool> nameToResolve { false }; // set on any thread, taken on the message thread

    juce::String lastError;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

} // namespace wavelith
