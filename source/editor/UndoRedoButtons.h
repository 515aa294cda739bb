#pragma once

#include "editor/IconButton.h"
#include "processor/EditHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelith
{
//==============================================================================
/**
    The editor's undo and redo buttons, one above the other, each disabled while there is
    nothing to undo or redo, and the keys that do the same: Ctrl+Z undoes, Ctrl+Shift+Z and
    Ctrl+Y redo (Cmd on macOS).

    The keys arrive as a key listener of the editor, so they work wherever the keyboard focus is
    inside it, except in a text box that takes them for its own text. The buttons never take the
    keyboard focus themselves.
*/
class UndoRedoButtons : public juce::Component,
                        public juce::KeyListener,
                        private juce::ChangeListener
{
public:
    /** Shows the state of the history, which must outlive this. */
    explicit UndoRedoButtons (EditHistory& history);
    ~UndoRedoButtons() override;

    /** The fill and outline of both buttons. */
    void setColours (juce::Colour fill, juce::Colour outline);

    void resized() override;

    /** Undoes or redoes for the undo and redo keys; other keys are left to others. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    juce::Button& getUndoButton() noexcept;
    juce::Button& getRedoButton() noexcept;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update();

    EditHistory& history;
    IconButton undoButton, redoButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoRedoButtons)
};

} // namespace wavelith
