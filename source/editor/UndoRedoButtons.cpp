#include "editor/UndoRedoButtons.h"

namespace wavelith
{
namespace
{
// A curved arrow over the top, its head at the left end pointing down; mirrored for redo.
juce::Path makeArrow (bool pointsLeft)
{
    juce::Path arc;
    arc.addCentredArc (0.5f, 0.62f, 0.3f, 0.3f, 0.0f, 1.8f, -juce::MathConstants<float>::halfPi, true);
    juce::Path arrow;
    juce::PathStrokeType (0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (arrow, arc);
    arrow.addTriangle (0.02f, 0.55f, 0.38f, 0.55f, 0.2f, 0.86f);

    if (! pointsLeft)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, 0.5f, 0.5f));

    return arrow;
}
} // namespace

//==============================================================================
UndoRedoButtons::UndoRedoButtons (EditHistory& historyToUse)
    : history (historyToUse),
      undoButton ("Undo", makeArrow (true)),
      redoButton ("Redo", makeArrow (false))
{
    undoButton.onClick = [this] { history.undo(); };
    redoButton.onClick = [this] { history.redo(); };
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);

    history.addChangeListener (this);
    update();
}

UndoRedoButtons::~UndoRedoButtons()
{
    history.removeChangeListener (this);
}

void UndoRedoButtons::setColours (juce::Colour fill, juce::Colour outline)
{
    undoButton.setColours (fill, fill, outline);
    redoButton.setColours (fill, fill, outline);
}

void UndoRedoButtons::resized()
{
    // Two buttons, a small gap apart.
    const auto buttonHeight = juce::roundToInt ((float) getHeight() * 6.0f / 13.0f);
    undoButton.setBounds (0, 0, getWidth(), buttonHeight);
    redoButton.setBounds (0, getHeight() - buttonHeight, getWidth(), buttonHeight);
}

bool UndoRedoButtons::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Compared by hand: with Shift held the key code is the capital letter, and some systems
    // report more modifier flags than a KeyPress compares equal with.
    const auto modifiers = key.getModifiers();

    if (! modifiers.isCommandDown() || modifiers.isAltDown() || key.getKeyCode() >= 256)
        return false;

    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    const auto shift = modifiers.isShiftDown();

    // The keys count as handled also when there is nothing to undo or redo.
    if (letter == 'z' && ! shift)
    {
        history.undo();
        return true;
    }

    if ((letter == 'z' && shift) || (letter == 'y' && ! shift))
    {
        history.redo();
        return true;
    }

    return false;
}

juce::Button& UndoRedoButtons::getUndoButton() noexcept { return undoButton; }
juce::Button& UndoRedoButtons::getRedoButton() noexcept { return redoButton; }

void UndoRedoButtons::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void UndoRedoButtons::update()
{
    undoButton.setEnabled (history.canUndo());
    redoButton.setEnabled (history.canRedo());
    undoButton.setTooltip (("Undo " + history.getUndoName()).trimEnd());
    redoButton.setTooltip (("Redo " + history.getRedoName()).trimEnd());
}

} // namespace wavelith
