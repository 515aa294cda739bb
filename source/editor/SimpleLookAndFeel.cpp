/*
 * Draws the toggle buttons and rotary knobs and chooses the fonts of labels and text buttons.
 * Colours take a detour: applyColours() copies the colour members into the framework's colour IDs,
 * and the drawing methods look them up again with findColour(), so a colour set on a single
 * component wins over the one here. Sizes and the font style are read straight from the members at
 * each call.
 */
#include "editor/SimpleLookAndFeel.h"

#include "JuceCompat.h"

namespace wavelith
{
namespace
{
// A component counts as disabled when it or any parent is: isEnabled() looks up the chain.
void dimWhenDisabled (juce::Graphics& g, const juce::Component& component)
{
    // setOpacity() replaces the alpha of the current colour and the next setColour() discards it,
    // so this has to be called again after each setColour() whose drawing is to be dimmed.
    if (! component.isEnabled())
        g.setOpacity (0.5f);
}
} // namespace

SimpleLookAndFeel::SimpleLookAndFeel()
{
    // The base class has already filled the colour IDs with its own scheme; this replaces those
    // entries with the members, which hold their initial values by now.
    applyColours();
}

void SimpleLookAndFeel::applyColours()
{
    const juce::Colour darkGrey (0xff555555);

    setColour (juce::Label::textColourId, textColour);
    setColour (juce::Slider::thumbColourId, thumbColour);
    setColour (juce::Slider::rotarySliderFillColourId, rotaryFillColour);
    setColour (juce::Slider::rotarySliderOutlineColourId, rotaryOutlineColour);
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::black);
    setColour (juce::Slider::textBoxHighlightColourId, darkGrey);
    setColour (juce::Slider::textBoxOutlineColourId, darkGrey);
    setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::buttonColourId, juce::Colours::white);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff808080));
    setColour (juce::ComboBox::focusedOutlineColourId, juce::Colours::white);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, darkGrey);
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::ToggleButton::textColourId, textColour);
    setColour (juce::ToggleButton::tickColourId, textColour);
    // drawToggleButton() outlines the box in this colour whether or not the button is ticked or
    // enabled.
    setColour (juce::ToggleButton::tickDisabledColourId, textColour);
}

//==============================================================================
juce::Font SimpleLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return wavelith::compat::makeFont (fontSize, fontStyle);
}

void SimpleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto t = tickSize;
    // Centres the box vertically: in a button 24 high, a box of 18 starts at 3.
    const auto y0 = ((float) button.getHeight() - t) * 0.5f;

    g.setColour (button.findColour (juce::ToggleButton::tickDisabledColourId));
    dimWhenDisabled (g, button);
    g.drawRoundedRectangle (4.0f, y0, t, t, 4.0f, 1.0f);

    if (button.getToggleState())
    {
        g.setColour (button.findColour (juce::ToggleButton::tickColourId));
        dimWhenDisabled (g, button);

        const auto tick = getTickShape (0.75f);
        // Insets the tick by 4 at the sides and 5 above and below: a box of 18 spans x = 4 to 22
        // and gets a tick 10 wide and 8 high at x = 8. The limits keep a very small box from
        // giving a negative size.
        const juce::Rectangle<float> tickArea (8.0f, y0 + 5.0f, juce::jmax (t - 8.0f, 0.0f), juce::jmax (t - 10.0f, 0.0f));

        if (! tick.isEmpty() && ! g.getClipBounds().isEmpty())
            g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, false));
    }

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (wavelith::compat::makeFont (fontSize, fontStyle));
    dimWhenDisabled (g, button);

    // The box ends at t + 4, so the text starts 6 pixels to its right.
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (t) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

juce::Font SimpleLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label without a parent gives null here; both casts then yield null and it gets the general
    // label font.
    auto* parent = label.getParentComponent();

    if (dynamic_cast<juce::Slider*> (parent) != nullptr) // a slider's text box
        return wavelith::compat::makeFont (textBoxFontSize, juce::Font::plain);

    if (dynamic_cast<juce::ComboBox*> (parent) != nullptr)
        return wavelith::compat::makeFont (fontSize, juce::Font::plain);

    return wavelith::compat::makeFont (fontSize, fontStyle);
}

void SimpleLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (rotaryInset);
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const auto centre = area.getCentre();
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    // Half the radius caps the track on small knobs: a radius of 30 gives 8, a radius of 10 gives
    // 5. Taking half the width off arcRadius puts the track's outer edge exactly at radius.
    const auto lineWidth = juce::jmin (8.0f, radius * 0.5f);
    const auto arcRadius = radius - lineWidth * 0.5f;
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    dimWhenDisabled (g, slider);
    g.strokePath (backgroundArc, stroke);

    // A disabled knob loses its value arc, but its dimmed thumb still shows the position.
    if (slider.isEnabled())
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, toAngle, true);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (valueArc, stroke);
    }

    const auto thumbDiameter = lineWidth * 2.0f;
    // Arc angles count clockwise from the top, while cos and sin start at the right, hence the
    // quarter turn: an angle of 0 gives (0, -1), straight up.
    const juce::Point<float> thumb (centre.x + arcRadius * std::cos (toAngle - juce::MathConstants<float>::halfPi),
                                    centre.y + arcRadius * std::sin (toAngle - juce::MathConstants<float>::halfPi));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    dimWhenDisabled (g, slider);
    g.fillEllipse (juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre (thumb));

    // The knob the keys move, ringed inside the inset.
    if (slider.hasKeyboardFocus (false))
    {
        // Two pixels outside the track. The colour comes from the member itself, so it follows a
        // change without applyColours().
        const auto ring = radius + 2.0f;
        g.setColour (textColour.withAlpha (0.6f));
        g.drawEllipse (juce::Rectangle<float> (2.0f * ring, 2.0f * ring).withCentre (centre), 1.0f);
    }
}

} // namespace wavelith
