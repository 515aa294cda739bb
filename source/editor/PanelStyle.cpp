/*
 * Paints a panel's background, frame and row lines from its size alone.
 */
#include "editor/PanelStyle.h"

namespace wavelith
{
void PanelStyle::paint (juce::Graphics& g, int width, int height, bool hasLinkRow) const
{
    const auto rowHeight = hasLinkRow ? (float) height * 0.25f : (float) height / 3.0f;

    g.fillAll (backgroundColour);
    g.setColour (lineColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);

    if (! drawRowLines)
        return;

    // Whole pixels keep the lines evenly spaced: a height of 125 with a link row gives 31, so
    // lines end at 31, 62 and 93. The last row is closed by the frame.
    const auto k = (int) rowHeight;
    const auto rows = hasLinkRow ? 3 : 2;

    for (int row = 1; row <= rows; ++row)
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) (row * k)), 1.0f);
}

} // namespace wavelith
