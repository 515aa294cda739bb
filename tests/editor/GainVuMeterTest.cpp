// The gain meter: where a value sits on the bipolar square-root scale, the bars, the hold
// marks and their reset, and when the value is written.

#include "editor/EditorTestSupport.h"
#include "editor/GainVuMeter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace wavelith;
using namespace wavelith::test;

// The meter as the editor builds it: 36 dB, square root, 71 x 484 (half height 242).
class GainVuMeterTest : public testing::Test
{
protected:
    GainVuMeterTest()
    {
        meter.setSize (71, 484);
    }

    // Paints once with the given values, as the repaint timer would.
    juce::Image show (float channel0, float channel1 = 0.0f)
    {
        values[0] = channel0;
        values[1] = channel1;
        return snapshot (meter);
    }

    static bool isBlack (juce::Colour c) { return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8; }

    // Pixels of channel 0's bar column (x 1..22) on a row that are not black.
    static int lit (const juce::Image& image, int y)
    {
        int count = 0;
        for (int x = 2; x < 22; ++x)
            count += isBlack (image.getPixelAt (x, y)) ? 0 : 1;
        return count;
    }

    // Pixels of an area clearly darker than the green bar around them.
    static int darkPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getGreen() < 80 ? 1 : 0;
        return count;
    }

    std::atomic<float> values[2] { { 0.0f }, { 0.0f } };
    GainVuMeter meter { { &values[0], &values[1] }, 36.0f, [] (float m) { return std::sqrt (m); },
                        juce::Colour (0xff008000), juce::Colour (0xffff0000) };
};

TEST_F (GainVuMeterTest, PositionsOnTheSquareRootScale)
{
    const std::pair<float, float> table[] = {
        { 0.0f, 0.0f }, { 9.0f, 0.5f }, { -9.0f, -0.5f }, { 2.25f, 0.25f },
        { 36.0f, 1.0f }, { 50.0f, 1.0f }, { -40.0f, -1.0f },
    };

    for (auto [db, position] : table)
        EXPECT_FLOAT_EQ (meter.getPosition (db), position) << db;
}

TEST_F (GainVuMeterTest, BarsGrowFromTheCentre)
{
    // 9 dB reaches half-way up: from 121 to the centre at 242.
    auto image = show (9.0f, -9.0f);
    EXPECT_EQ (lit (image, 60), 0);
    EXPECT_GT (lit (image, 130), 15);
    EXPECT_GT (lit (image, 240), 15);
    EXPECT_EQ (lit (image, 300), 0);

    // Channel 1 (x 48..69) goes down to 363.
    EXPECT_FALSE (isBlack (image.getPixelAt (58, 355)));
    EXPECT_TRUE (isBlack (image.getPixelAt (58, 400)));
    EXPECT_TRUE (isBlack (image.getPixelAt (58, 200)));
}

TEST_F (GainVuMeterTest, ValuesBeyondTheRangeFillTheHalfAndAreHeldClamped)
{
    auto image = show (36.0f);
    EXPECT_GT (lit (image, 1), 15);
    EXPECT_GT (lit (image, 120), 15);

    image = show (-40.0f);
    EXPECT_EQ (lit (image, 200), 0);
    EXPECT_GT (lit (image, 250), 15);
    EXPECT_GT (lit (image, 482), 15);
    EXPECT_FLOAT_EQ (meter.getLowest (0), -36.0f);
    EXPECT_FLOAT_EQ (meter.getHighest (0), 36.0f);
}

TEST_F (GainVuMeterTest, HoldsMoveOutwardOnlyUntilAClickOrAResize)
{
    for (const auto v : { 20.0f, -10.0f, 5.0f })
        show (v, -v);

    EXPECT_FLOAT_EQ (meter.getHighest (0), 20.0f);
    EXPECT_FLOAT_EQ (meter.getLowest (0), -10.0f);
    EXPECT_FLOAT_EQ (meter.getHighest (1), 10.0f);
    EXPECT_FLOAT_EQ (meter.getLowest (1), -20.0f);

    meter.mouseDown (mouseEvent (meter, { 10.0f, 10.0f }));
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (meter.getHighest (channel), 0.0f);
        EXPECT_EQ (meter.getLowest (channel), 0.0f);
    }

    // Both marks sit on the centre line until new values arrive.
    auto image = show (0.0f);
    EXPECT_GT (lit (image, 242) + lit (image, 241), 15);
    EXPECT_EQ (lit (image, 238), 0);
    EXPECT_EQ (lit (image, 246), 0);

    show (12.0f);
    meter.setSize (71, 480);
    EXPECT_EQ (meter.getHighest (0), 0.0f);

    // A broken value neither shows nor sticks in the holds.
    meter.setSize (71, 484);
    show (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (meter.getHighest (0), 0.0f);
    EXPECT_EQ (meter.getLowest (0), 0.0f);
}

TEST_F (GainVuMeterTest, AHoldNearTheTopBecomesAStripAndLosesItsText)
{
    struct Case
    {
        float held;
        bool strip, text;
    };

    // The mark is at (1 - sqrt (v / 36)) * 242: within 4 pixels of the top above about 34.8 dB;
    // its text shows while the mark is at least 24 pixels below the top.
    const Case cases[] = { { 35.0f, true, false }, { 30.0f, false, false }, { 25.0f, false, true } };

    for (const auto& c : cases)
    {
        meter.resetHolds();
        show (c.held);
        const auto image = show (0.0f);

        EXPECT_EQ (lit (image, 1) > 15, c.strip) << c.held;
        EXPECT_EQ (lit (image, 3) > 15, c.strip) << c.held;

        int textPixels = 0;
        for (int y = 23; y < 34; ++y)
            textPixels += lit (image, y);

        EXPECT_EQ (textPixels > 0, c.text) << c.held;
    }
}

TEST_F (GainVuMeterTest, TheValueIsWrittenFromATenthOfADecibel)
{
    // The value text is black over the bar just above the centre: 0.1 dB draws it (inside the
    // bar, rows 234..241), 0.05 dB does not.
    const juce::Rectangle<int> insideTheBar (2, 235, 20, 6);

    EXPECT_GT (darkPixels (show (0.1f), insideTheBar), 0);
    EXPECT_EQ (darkPixels (show (0.05f), insideTheBar), 0);
}
} // namespace
