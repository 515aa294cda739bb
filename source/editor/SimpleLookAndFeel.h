#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelith
{
//==============================================================================
/**
    The plug-in's look: bold white labels, dark text boxes and menus, blue rotary knobs with a
    magenta thumb, and plain square toggle boxes.

    Each editor owns one instance, scales its sizes, sets it on itself and makes it the
    framework's default while it is the newest open editor, so an open editor keeps this look
    whichever editor's default is in force. The sizes and colours are public
    so that an owner can adjust them after construction (call applyColours() after changing a
    colour).
*/
class SimpleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SimpleLookAndFeel();

    /** Copies the colour members into the framework's colour IDs. */
    void applyColours();

    //==============================================================================
    /** Font height of labels, combo boxes, text buttons and toggle-button texts. */
    float fontSize = 18.0f;

    /** Font height of the sliders' text boxes. */
    float textBoxFontSize = 15.0f;

    /** Style flags (juce::Font::bold, ...) of labels, text buttons and toggle buttons. */
    int fontStyle = juce::Font::bold;

    /** Side of a toggle button's tick box, in pixels. */
    float tickSize = 18.0f;

    /** Inset of a rotary slider's drawing area on every side, in pixels. */
    float rotaryInset = 10.0f;

    juce::Colour textColour { 0xffffffff };
    juce::Colour rotaryFillColour { 0xff0000ff };
    juce::Colour rotaryOutlineColour { 0xff8a2be2 };
    juce::Colour thumbColour { 0xffff00ff };

    //==============================================================================
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleLookAndFeel)
};

} // namespace wavelith
