#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelith
{
//==============================================================================
/**
    A small framed button of the editor that shows a shape: an arrow, a letter or a few of them.

    It is filled and outlined like the editor's panels, lit while its toggle state is on, and
    draws its shape in the look's text colour, at half opacity while disabled (as the look dims
    its other controls). It never takes the keyboard focus, so Space and Return keep reaching the
    host.
*/
class IconButton : public juce::Button
{
public:
    /** A button called `name` (also its tooltip and accessible title) showing `icon`, a shape in
        any coordinates, scaled to fit the button with its proportions kept.
    */
    IconButton (const juce::String& name, juce::Path icon);

    /** The shape of a line of text in the editor's bold font, for an icon. */
    static juce::Path makeTextShape (const juce::String& text);

    /** The fill, the fill while the toggle state is on, and the outline. */
    void setColours (juce::Colour fill, juce::Colour lit, juce::Colour outline);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Path icon;
    juce::Colour fillColour { 0x99000000 }, litColour { 0xff8a2be2 }, outlineColour { 0xff7f7f7f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

} // namespace wavelith
