/*
 * Draws the view from cached pieces, so that a repaint caused by the mouse or the input band costs
 * little. The spline is evaluated once per pixel column into two sample arrays, and filled paths
 * are built from those; both steps run inside paint when the update flag is set, and in that
 * order. The grid lives in an image at the display's physical resolution and is copied in first.
 * Channel 1 is drawn before channel 0 among the knots and the curves, so channel 0 ends up on top.
 */
#include "editor/SplineEditor.h"

#include "editor/KnotHandles.h"
#include "dsp/SplineShaper.h"

#include <cmath>

// The curve view's painting layers, bottom to top: the background and grid (an image, drawn
// again only when the size, zoom or pan changed), the knots with their handles, the curves
// (paths, built again only when the curve changed); the band of the input goes over them
// (SplineEditorBand.cpp).

namespace wavelith
{
namespace
{
// Each colour part falls to two thirds and the alpha is set to about half, whatever it was: a red
// of 255 becomes 170.
juce::Colour dimmed (juce::Colour colour)
{
    return juce::Colour ((juce::uint8) (colour.getRed() * 2 / 3),
                         (juce::uint8) (colour.getGreen() * 2 / 3),
                         (juce::uint8) (colour.getBlue() * 2 / 3),
                         (juce::uint8) 128);
}
} // namespace

//==============================================================================
void SplineEditor::evaluateCurves()
{
    const Double2 symmetryFlags (curveKnots.symmetric[0] ? 1.0 : 0.0, curveKnots.symmetric[1] ? 1.0 : 0.0);
    const auto& knots = curveKnots.set;

    for (size_t i = 0; i < sampleXs.size(); ++i)
    {
        // The same x goes into both lanes, so a single evaluation yields the two channels' curves.
        // Both sample arrays must be at least as long as sampleXs.
        const auto y = SplineShaper::evaluate (knots.slots.data(), knots.numSlots, Double2 (sampleXs[i], sampleXs[i]), symmetryFlags);
        sampleYs[0][i] = y[0];
        sampleYs[1][i] = y[1];
    }
}

//==============================================================================
void SplineEditor::paint (juce::Graphics& g)
{
    // Keeps very small intermediate values in the curve maths from slowing the paint down.
    const juce::ScopedNoDenormals noDenormals;

    const auto mouseIsOver = isMouseOver (false);
    const auto mouse = getMouseXYRelative();
    knotsWereShown = knotsShown();

    // The flag is cleared before the work starts, so a change that sets it during the rebuild is
    // picked up by the next paint and not lost.
    if (needsUpdate.exchange (false))
    {
        // Must come before the paths, which are built from the samples written here.
        evaluateCurves();
        buildCurvePaths();
    }

    // The layer is sized in physical pixels: a view 400 wide at a scale of 1.5 needs an image 600
    // wide. At least one pixel is kept so that an empty view still gives a valid image.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

    // Compares the size alone. A change of zoom or pan leaves it equal, so code that changes those
    // has to see to the layer itself.
    if (gridLayer.getWidth() != width || gridLayer.getHeight() != height)
        renderGrid (scale);

    {
        // On whole pixels: a copy, where a layer placed a fraction of a pixel off (the window's
        // scale puts this view at 13.5 pixels at 990 wide) would be resampled at every repaint.
        // The curves and the band stay where they are, drawn over it.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // Scaling by the rounded size, not by 1 / scale, makes the image fill the view exactly:
        // 401 at 1.25 rounds to 501 pixels, drawn back at 401 / 501.
        g.drawImageTransformed (gridLayer, juce::AffineTransform::scale ((float) getWidth() / (float) width,
                                                                         (float) getHeight() / (float) height));
    }

    paintKnots (g, knotsWereShown);

    paintCurves (g);
    paintInput (g);

    if (mouseIsOver)
    {
        g.setFont (font);
        const auto text = "x=" + juce::String (pixelToX ((float) mouse.x), 2) + splineParameters.xUnit
                        + ", y=" + juce::String (pixelToY ((float) mouse.y), 2) + splineParameters.yUnit;
        g.setColour (readoutColour);
        g.drawText (text, juce::Rectangle<int> (0, getHeight() - 25, getWidth() - 10, 20), juce::Justification::right, true);
    }
}

void SplineEditor::renderGrid (float scale)
{
    // The rounding must match the one in paint, or the sizes would never agree and the grid would
    // be drawn at each repaint. The image starts uncleared, as fillAll covers it.
    gridLayer = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                             juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), false);
    juce::Graphics grid (gridLayer);
    // Lets paintGrid work in the view's own coordinates while the lines and text come out at full
    // resolution.
    grid.addTransform (juce::AffineTransform::scale (scale));
    grid.fillAll (backgroundColour);
    grid.setFont (font);
    paintGrid (grid);
}

void SplineEditor::paintGrid (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto labelWidth = getWidth() / numVerticalLines - 6;

    {
        const auto a = pixelToX (0.0f);
        const auto b = pixelToX (width);
        const auto step = (b - a) / (float) numVerticalLines;
        // Lines sit on multiples of the step, so they travel with the curve when it is panned. For
        // a visible span from -0.3 to 1.7 and 8 lines, the step is 0.25 and the first line is at
        // 0.25 * ceil(-1.2) = -0.25.
        auto v = step * std::ceil (a / step);

        // A view without width gives a step of 0 and a meaningless v; the test on step then keeps
        // the loop from running.
        for (int i = 0; i < numVerticalLines && step > 0.0f; ++i, v += step)
        {
            const auto p = xToPixel (v);

            if (p >= width)
                break;

            if (p <= 0.0f)
                continue;

            g.setColour (gridColour);
            g.drawLine (p, 0.0f, p, height);

            // A label is drawn where its whole box fits, so none is cut off at the right edge.
            if (p + 4.0f >= 0.0f && p + 4.0f + (float) labelWidth <= width && height >= 24.0f)
            {
                g.setColour (gridTextColour);
                g.drawText (juce::String (v, 2), juce::Rectangle<float> (p + 4.0f, 4.0f, (float) labelWidth, 20.0f),
                            juce::Justification::left, true);
            }
        }
    }

    {
        const auto a = pixelToY (height);
        const auto b = pixelToY (0.0f);
        const auto step = (b - a) / (float) numHorizontalLines;
        auto v = step * std::ceil (a / step);

        for (int i = 0; i < numHorizontalLines && step > 0.0f; ++i, v += step)
        {
            // Values rise while pixels fall, so the lines run from the bottom up: reaching the top
            // ends the loop, and a line at or below the bottom is skipped.
            const auto p = yToPixel (v);

            if (p <= 0.0f)
                break;

            if (p >= height)
                continue;

            g.setColour (gridColour);
            g.drawLine (0.0f, p, width, p);

            // The label's box reaches from 4 pixels above the line to 16 below it and must fit as
            // a whole.
            if (p - 4.0f >= 0.0f && width >= 54.0f && height >= p - 4.0f + 20.0f)
            {
                g.setColour (gridTextColour);
                g.drawText (juce::String (v, 2), juce::Rectangle<float> (4.0f, p - 4.0f, 50.0f, 20.0f),
                            juce::Justification::left, true);
            }
        }
    }
}

void SplineEditor::paintKnots (juce::Graphics& g, bool allKnots)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    const auto& knots = curveKnots.set.knots;
    const auto selected = getSelectedKnot();

    if (juce::isPositiveAndBelow (selected, (int) knots.size()))
    {
        // Both channels of the selected knot get a halo, drawn first so that it lies beneath all
        // circles. It has half the diameter where the knot is off or, on channel 1, linked.
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& knot = knots[(size_t) selected];
            const auto active = knot.enabled && (channel == 0 || ! knot.linked);
            const auto diameter = active ? 2.0f * handleLength : handleLength;
            const auto centre = getKnotPosition (selected, channel);

            g.setGradientFill (juce::ColourGradient (haloColours[(size_t) channel], centre,
                                                     juce::Colours::transparentBlack, centre.translated (diameter / 2.0f, 0.0f),
                                                     true));
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
        }
    }

    for (int channel = 1; channel >= 0; --channel)
    {
        for (int k = 0; k < (int) knots.size(); ++k)
        {
            // The selected knot stays visible even when the others are hidden.
            if (! allKnots && k != selected)
                continue;

            const auto knot = getKnotPosition (k, channel);

            // Goes by the knot's centre: once that leaves the view, its handles disappear with it.
            // Written as a negated test so that a NaN position is skipped too.
            if (! (knot.x >= 0.0f && knot.x < width && knot.y >= 0.0f && knot.y < height))
                continue;

            const auto inactive = ! knots[(size_t) k].enabled || (channel == 1 && knots[(size_t) k].linked);
            const auto colour = knotColours[(size_t) channel];
            g.setColour (inactive ? dimmed (colour) : colour);

            // The mouse code computes its handles with the same call and length, so a press hits
            // them where they are drawn.
            const auto handles = KnotHandles::of (knot, knotValues (k, channel).tangent, handleLength);
            const auto circle = [&g] (juce::Point<float> centre, float diameter)
            {
                g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre), 1.0f);
            };

            circle (knot, knotSize);
            circle (handles.left, handleSize);
            circle (handles.right, handleSize);
            circle (handles.smoothness, handleSize);
            g.drawLine ({ handles.left, handles.right }, 1.0f);
            g.drawLine ({ knot, handles.smoothness }, 1.0f);
        }
    }
}

void SplineEditor::paintCurves (juce::Graphics& g)
{
    for (int channel = 1; channel >= 0; --channel)
    {
        g.setColour (curveColours[(size_t) channel]);
        g.fillPath (curvePaths[(size_t) channel]);
    }
}

void SplineEditor::buildCurvePaths()
{
    const auto width = sampleXs.size();
    const auto height = (double) getHeight();
    const auto scale = height * (double) zoom.y / ((double) rangeY.end - (double) rangeY.start);

    for (int channel = 1; channel >= 0; --channel)
    {
        const auto& ys = sampleYs[(size_t) channel];
        auto& path = curvePaths[(size_t) channel];
        path.clear();

        // The path has been cleared by now, so a view too narrow for a segment shows no curve
        // instead of an old one.
        if (width < 2)
            continue;

        // Each segment is a closed quadrilateral one pixel wide, filled: cheaper than stroking.
        auto previous = juce::Point<float> (0.0f, yToPixel ((float) ys[0]));

        for (size_t i = 1; i < width; ++i)
        {
            // The same mapping, limits and NaN rule as in paintInput, which keeps the band on the
            // curve; change both together.
            auto y = height - ((ys[i] - (double) rangeY.start) * scale - (double) pan.y);
            y = std::isnan (y) ? height + 10.0 : juce::jlimit (-10.0, height + 10.0, y);

            const juce::Point<float> next ((float) i, (float) y);
            const auto direction = next - previous;
            const auto length = direction.getDistanceFromOrigin();

            if (length > 0.0f)
            {
                // Half a pixel at right angles to the segment: from (0, 50) to (1, 50) it is (0,
                // 0.5), and the quadrilateral spans 49.5 to 50.5.
                const juce::Point<float> normal (-direction.y / length * 0.5f, direction.x / length * 0.5f);
                path.startNewSubPath (previous + normal);
                path.lineTo (next + normal);
                path.lineTo (next - normal);
                path.lineTo (previous - normal);
                path.closeSubPath();
            }

            previous = next;
        }
    }
}

} // namespace wavelith
