/*
 * Draws two decibel values as bars growing up or down from a centre line, with a scale between
 * them and the lowest and highest values held per bar. A timer calls refresh(), which requests a
 * repaint when a value differs from the one last drawn. paint() then loads the values, records
 * them as drawn and widens the holds, so the holds cover only values that reached a paint.
 */
#include "editor/GainVuMeter.h"

#include "JuceCompat.h"

#include <cmath>

namespace wavelith
{
namespace
{
juce::String oneDecimal (float value)
{
    return juce::String (value, 1);
}
} // namespace

GainVuMeter::GainVuMeter (std::array<const std::atomic<float>*, 2> valuesToShow,
                          float rangeDbToUse,
                          std::function<float (float)> scalingToUse,
                          juce::Colour positiveColourToUse,
                          juce::Colour negativeColourToUse)
    : rangeDb (rangeDbToUse),
      scaling (std::move (scalingToUse)),
      values (valuesToShow),
      positiveColour (positiveColourToUse),
      negativeColour (negativeColourToUse)
{
    // Setting the size calls resized(), which builds the gradients before the first paint.
    setSize (16, 128);
    startTimer (50);
}

GainVuMeter::~GainVuMeter()
{
    stopTimer();
}

// Maps decibels to -1 to 1 around the centre. The scaling function sees only magnitudes from 0 to
// 1 and the sign is put back afterwards: with a range of 12, -6 gives -scaling(0.5). The range
// must not be zero.
float GainVuMeter::getPosition (float valueDb) const
{
    const auto p = juce::jlimit (-1.0f, 1.0f, valueDb / rangeDb);
    const auto distance = scaling (std::abs (p));
    return p < 0.0f ? -distance : distance;
}

void GainVuMeter::resetHolds() noexcept
{
    // Both holds restart at 0, so lowest never rises above 0 and highest never falls below it.
    lowest = {};
    highest = {};
}

void GainVuMeter::timerCallback()
{
    refresh();
}

// After this the owner has to call refresh() itself for new values to appear.
void GainVuMeter::refreshOnlyWhenAsked()
{
    stopTimer();
}

void GainVuMeter::refresh()
{
    // Nothing to draw again while both values stay where they were drawn.
    for (size_t i = 0; i < 2; ++i)
        if (values[i]->load (std::memory_order_relaxed) != drawn[i])
            return repaint();
}

void GainVuMeter::mouseDown (const juce::MouseEvent&)
{
    resetHolds();
    // Needed because refresh() would not repaint for cleared holds while the values stand still.
    repaint();
}

void GainVuMeter::resized()
{
    const auto height = (float) getHeight();
    const auto centre = height / 2.0f;

    for (auto* gradient : { &upperGradient, &lowerGradient })
    {
        // Both gradients start with the positive colour at the centre and reach the negative
        // colour at the outer edge, so they depend on the height and are rebuilt with it.
        const auto end = gradient == &upperGradient ? 0.0f : height;
        *gradient = juce::ColourGradient (positiveColour, 0.0f, centre, negativeColour, 0.0f, end, false);
        gradient->addColour (0.5, juce::Colour (0xffffff00));
    }

    resetHolds();
}

void GainVuMeter::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto column = width / 3.0f;
    const auto middle = height * 0.5f;

    g.setFont (wavelith::compat::makeFont ((float) fontHeight));
    g.fillAll (backgroundColour);
    g.setColour (tickLineColour);

    // Scale: each tick is the edge of a rectangle reaching to the centre line.
    for (const auto magnitude : { 1, 3, 6, 12, 24, 36 })
    {
        // getPosition() would clamp a tick beyond the range onto the edge, where it would carry a
        // wrong number.
        if ((float) magnitude > rangeDb)
            continue;

        for (const auto tick : { magnitude, -magnitude })
        {
            // With a height of 128, a range of 24 and linear scaling, +12 lands at 64 - 0.5 * 64 =
            // 32 and -12 at 96.
            const auto y = (int) juce::jlimit (0.0f, height, middle - getPosition ((float) tick) * middle);
            const auto centreLine = (int) middle;

            g.setColour (tickLineColour);
            if (tick > 0)
                g.drawRect (juce::Rectangle<float> (0.0f, (float) y, width, (float) (centreLine - y)), 1.0f);
            else
                g.drawRect (juce::Rectangle<float> (0.0f, (float) centreLine, width, (float) (y - centreLine)), 1.0f);

            g.setColour (tickTextColour);
            const auto text = (tick > 0 ? "+" : "-") + juce::String (magnitude);
            // Labels sit on the centre side of their line, which keeps the outermost ones inside
            // the meter.
            const auto textY = tick > 0 ? y : y - 16;
            g.drawText (text, juce::Rectangle<int> ((int) column, textY, (int) column, 16), juce::Justification::centred, true);
        }
    }

    // The bar columns hide the tick lines; they stay visible in the middle column only.
    g.setColour (juce::Colours::black);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, column, height));
    g.fillRect (juce::Rectangle<float> (2.0f * column, 0.0f, column, height));

    for (size_t i = 0; i < 2; ++i)
    {
        const auto x = i == 0 ? 0.0f : 2.0f * column;
        auto v = values[i]->load (std::memory_order_relaxed);
        // Stored before clamping, because refresh() compares it with the raw value; a clamped copy
        // would cause a repaint on each tick while the value is out of range.
        drawn[i] = v;

        if (! std::isfinite (v))
            v = 0.0f; // a broken value must not stick in the holds or reach the drawing

        v = juce::jlimit (-rangeDb, rangeDb, v);
        lowest[i] = juce::jmin (lowest[i], v);
        highest[i] = juce::jmax (highest[i], v);

        const auto bar = getPosition (v);

        if (bar > 0.0f)
        {
            g.setGradientFill (upperGradient);
            // A bar of 0.5 with middle at 64 starts at 32 and is 32 high, ending on the centre
            // line.
            g.fillRect (juce::Rectangle<float> (x, (1.0f - bar) * middle, column, bar * middle));
        }
        else
        {
            g.setGradientFill (lowerGradient);
            g.fillRect (juce::Rectangle<float> (x, middle, column, -bar * middle));
        }

        // Highest hold: a strip at the very top once it gets within 4 pixels of it.
        {
            const auto t = scaling (juce::jmin (highest[i] / rangeDb, 1.0f));
            // A hold of 0 lies on the centre line and one at full range at the top, given a
            // scaling that maps 0 to 0 and 1 to 1.
            const auto yh = (1.0f - t) * middle;
            g.setGradientFill (upperGradient);

            if (yh < 4.0f)
                g.fillRect (juce::Rectangle<float> (x, 0.0f, column, 4.0f));
            else
                g.drawLine (x, yh, x + column, yh, 1.0f);

            // The number needs 24 pixels above the line, and the line must be more than 20 above
            // the centre to stay clear of the current value's text.
            if (yh >= 24.0f && yh < middle - 20.0f)
                g.drawText (oneDecimal (highest[i]), juce::Rectangle<int> ((int) x, (int) yh - 24, (int) column, 20),
                            juce::Justification::centred, true);
        }

        // Lowest hold, mirrored below the centre.
        {
            // lowest is at most 0, so the ratio lies in -1 to 0 and its magnitude suits the
            // scaling.
            const auto t = scaling (std::abs (juce::jmax (lowest[i] / rangeDb, -1.0f)));
            const auto yl = (t + 1.0f) * middle;
            g.setGradientFill (lowerGradient);

            if (yl > height - 4.0f)
                g.fillRect (juce::Rectangle<float> (x, height - 4.0f, column, 4.0f));
            else
                g.drawLine (x, yl, x + column, yl, 1.0f);

            // The text starts 4 pixels below the line and is 20 high, hence the 24 pixels required
            // beneath it.
            if (height > yl + 24.0f && yl > middle + 20.0f)
                g.drawText (oneDecimal (lowest[i]), juce::Rectangle<int> ((int) x, (int) yl + 4, (int) column, 20),
                            juce::Justification::centred, true);
        }

        g.setColour (juce::Colours::black);

        // Values nearer to 0 than 0.1 get no number; others are written on their bar's side of the
        // centre.
        if (v >= 0.1f)
            g.drawText (oneDecimal (v), juce::Rectangle<int> ((int) x, (int) middle - 18, (int) column, 20), juce::Justification::centred, true);
        else if (v <= -0.1f)
            g.drawText (oneDecimal (v), juce::Rectangle<int> ((int) x, (int) middle + 2, (int) column, 20), juce::Justification::centred, true);
    }

    // The outlines come last because the column fills and bars cover what lies beneath them.
    g.setColour (tickLineColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, width, height), 1.0f);
    g.drawRect (juce::Rectangle<float> (column, 0.0f, column, height), 1.0f);
}

} // namespace wavelith
