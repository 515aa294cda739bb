/*
 * Draws a flat rectangular button with a vector shape fitted into its middle. The shape is fixed
 * at construction, either a ready path or text converted by makeTextShape(), while setColours()
 * may change the frame and fills later.
 */
#include "editor/IconButton.h"

#include "JuceCompat.h"

namespace wavelith
{
IconButton::IconButton (const juce::String& name, juce::Path iconToUse) : Button (name), icon (std::move (iconToUse))
{
    setTitle (name);
    setTooltip (name);
    setWantsKeyboardFocus (false);
}

juce::Path IconButton::makeTextShape (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    // The origin and the font size do not set the size on screen, since paintButton() scales the
    // shape from its own bounds.
    glyphs.addLineOfText (wavelith::compat::makeFont (14.4f, juce::Font::bold), text, 0.0f, 0.0f);
    juce::Path shape;
    glyphs.createPath (shape);
    return shape;
}

void IconButton::setColours (juce::Colour fill, juce::Colour lit, juce::Colour outline)
{
    fillColour = fill;
    litColour = lit;
    outlineColour = outline;
    repaint();
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto enabled = isEnabled();
    auto fill = getToggleState() ? litColour : fillColour;

    // A press brightens more than hovering, and a disabled button does not react to the mouse.
    if (enabled && (highlighted || down))
        fill = fill.brighter (down ? 0.4f : 0.2f);

    g.setColour (fill);
    g.fillRect (bounds);
    g.setColour (outlineColour);
    g.drawRect (bounds, 1.0f);

    // Half the button's height, and no wider than the button less a margin.
    const auto area = bounds.reduced (5.0f, bounds.getHeight() * 0.25f);
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::centred);

    g.setColour (findColour (juce::Label::textColourId));

    // Must follow setColour(), whose colour it makes translucent. The fill and the frame are
    // already drawn, so only the icon is dimmed.
    if (! enabled)
        g.setOpacity (0.5f);

    g.fillPath (icon, placement.getTransformToFit (icon.getBounds(), area));
}

} // namespace wavelith
