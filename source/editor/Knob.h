#pragma once

#include "editor/KeyGesture.h"
#include "editor/KeySteps.h"
#include "editor/ParameterTooltip.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelith
{
//==============================================================================
/**
    The editor's knob: a framework slider that also answers the keyboard and the wheel in steps,
    with Shift for fine steps, and whose tooltip names its parameter and value.

    - A click gives it the keyboard focus. Up and Right raise the value a step, Down and Left
      lower it; PageUp and PageDown move ten steps; Home and End go to the ends of the range.
    - A notch of the wheel moves it a step (1 dB for the gains).
    - Shift held makes each of these a fine step (a tenth), and makes a drag move a tenth as
      far, from wherever Shift was pressed.
    - A burst of key presses or notches is one change gesture, one undo step (KeyGesture).

    The framework's own behaviour stays: a double-click returns to the default, the text box
    takes a typed value. Steps come from the range the attachment gives the slider (KeySteps).
*/
class Knob : public juce::Slider
{
public:
    /** How much slower a drag goes with Shift held. */
    static constexpr float fineDragRatio = 0.1f;

    Knob();

    /** What the tooltip shows; Attached binds its parameter. */
    ParameterTooltip tooltip;

    /** Ends an open burst of key presses; Attached calls it before it re-binds the knob. */
    void endKeyGesture() { keyGesture.end(); }

    /** The steps the keys and the wheel take, from the present range. */
    KeySteps getSteps() const;

    //==============================================================================
    juce::String getTooltip() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    /** Moves to `newValue` as part of the present burst. */
    void stepTo (double newValue);

    KeyGesture keyGesture;
    juce::Point<float> lastDragPosition, dragPosition;
    float smoothWheel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace wavelith
