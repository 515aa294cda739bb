/*
 * Keeps a thick band painted over the stretch of each channel's curve that the input is passing
 * through. On each tick the newest input span goes into that channel's follower, and when the
 * follower reports a change, the rectangles around the moved ends are marked for repaint. Painting
 * then rebuilds the band from the followers and the sampled curve, inside the clip those
 * rectangles leave. The two halves share the followers, the samples and the reach added around the
 * band, so a change to the reach in one place needs the same change in the other.
 */
#include "editor/SplineEditor.h"

#include "dsp/SplineShaper.h"

#include <cmath>

// The band of the input over each channel's curve: taking the spans the audio path hands over,
// repainting only where an end of the band moved, and painting it.

namespace wavelith
{
void SplineEditor::followInput (double nowMs)
{
    if (inputSpan == nullptr)
        return;

    auto changed = false;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto& follower = followers[(size_t) channel];
        const auto wasVisible = follower.isVisible();
        // Read before update(), which moves the ends; afterwards the old positions would be lost
        // and the old band could not be erased.
        const auto low = follower.getLow(), high = follower.getHigh();
        const auto span = inputSpan->take (channel);

        if (! follower.update (span.low, span.high, nowMs))
            continue;

        changed = true;

        // Between its two ends the band stays as it was: only where an end moved is drawn again.
        if (wasVisible && follower.isVisible())
        {
            repaint (curveBounds (channel, juce::jmin (low, follower.getLow()), juce::jmax (low, follower.getLow())));
            repaint (curveBounds (channel, juce::jmin (high, follower.getHigh()), juce::jmax (high, follower.getHigh())));
        }
        else
        {
            // A band that has just vanished is erased over its old extent, and one that has just
            // appeared is drawn over its whole new one.
            repaint (wasVisible ? curveBounds (channel, low, high) : curveBounds (channel, follower.getLow(), follower.getHigh()));
        }
    }

    // Both peaks go together, even when one channel alone moved.
    if (changed && harmonicsView.isVisible())
        harmonicsView.setInputPeaks ({ followers[0].getPeak(), followers[1].getPeak() });
}

juce::Rectangle<int> SplineEditor::curveBounds (int channel, float fromX, float toX) const
{
    const auto& ys = sampleYs[(size_t) (channel & 1)];

    if (ys.empty())
        return {};

    const auto last = (int) ys.size() - 1;
    // There is one sample per pixel column, so a pixel x is also an index. Rounding goes outwards:
    // 10.4 to 12.2 covers columns 10 to 13, and the right edge below becomes 14. Ends outside the
    // view are clamped to its first or last column.
    const auto from = juce::jlimit (0, last, (int) std::floor (xToPixel (fromX)));
    const auto to = juce::jlimit (0, last, (int) std::ceil (xToPixel (toX)));
    auto top = (float) getHeight(), bottom = 0.0f;

    for (auto i = from; i <= to; ++i)
    {
        const auto y = yToPixel ((float) ys[(size_t) i]);
        top = juce::jmin (top, y);
        bottom = juce::jmax (bottom, y);
    }

    // The band's width and its end marks reach beyond the curve.
    const auto reach = (int) std::ceil (bandWidth + 4.0f);
    return juce::Rectangle<int>::leftTopRightBottom (from, (int) top, to + 1, (int) std::ceil (bottom)).expanded (reach);
}

void SplineEditor::paintInput (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();

    if (sampleXs.size() < 2 || clip.isEmpty())
        return;

    const auto height = (double) getHeight();
    const auto scale = height * (double) zoom.y / ((double) rangeY.end - (double) rangeY.start);
    const auto toPixelY = [&] (double y)
    {
        // With a height of 200, a range of -1 to 1, zoom 1 and no pan, scale is 100 and y = 0.5
        // lands at pixel 50. Values far outside stop 10 pixels beyond the edge, and NaN goes below
        // the bottom.
        const auto p = height - ((y - (double) rangeY.start) * scale - (double) pan.y);
        return (float) (std::isnan (p) ? height + 10.0 : juce::jlimit (-10.0, height + 10.0, p));
    };

    const Double2 symmetryFlags (curveKnots.symmetric[0] ? 1.0 : 0.0, curveKnots.symmetric[1] ? 1.0 : 0.0);

    for (int channel = 1; channel >= 0; --channel)
    {
        const auto& follower = followers[(size_t) channel];

        if (! follower.isVisible())
            continue;

        // The curve itself, thickened over the columns the input went through, from end to end.
        const auto& ys = sampleYs[(size_t) channel];
        const auto low = (double) follower.getLow(), high = (double) follower.getHigh();
        // The ends usually fall between two columns, so the curve is evaluated exactly there
        // instead of being read from the samples.
        const auto endY = [&] (double x)
        {
            return toPixelY (SplineShaper::evaluate (curveKnots.set.slots.data(), curveKnots.set.numSlots, Double2 (x, x), symmetryFlags)[channel]);
        };

        const juce::Point<float> lowEnd (xToPixel ((float) low), endY (low)), highEnd (xToPixel ((float) high), endY (high));

        // Only the columns a repaint reaches, and the band's width beyond them.
        const auto reach = bandWidth + 4.0f;
        const auto first = (float) clip.getX() - reach, beyond = (float) clip.getRight() + reach;

        juce::Path band;
        auto started = false;
        const auto addPoint = [&] (juce::Point<float> point)
        {
            if (started)
                band.lineTo (point);
            else
                band.startNewSubPath (point);

            started = true;
        };

        if (lowEnd.x >= first)
            addPoint (lowEnd);

        const auto from = (size_t) juce::jlimit (0, (int) sampleXs.size(), (int) std::floor (first));
        // One past the last column used: a clip from 100 to 120 with a reach of 7 gives columns 93
        // to 127.
        const auto to = (size_t) juce::jlimit (0, (int) sampleXs.size(), (int) std::ceil (beyond) + 1);

        // The comparisons are strict, so a column lying exactly on an end does not repeat the
        // point added for that end.
        for (auto i = from; i < to; ++i)
            if (sampleXs[i] > low && sampleXs[i] < high)
                addPoint ({ (float) i, toPixelY (ys[i]) });

        if (highEnd.x <= beyond)
            addPoint (highEnd);

        g.setColour (bandColours[(size_t) channel]);
        g.strokePath (band, juce::PathStrokeType (bandWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.setColour (bandColours[(size_t) channel].withAlpha (1.0f));
        for (const auto end : { lowEnd, highEnd })
            g.fillEllipse (juce::Rectangle<float> (bandWidth + 3.0f, bandWidth + 3.0f).withCentre (end));
    }
}

} // namespace wavelith
