/*
 * Checks the stereo block routines: gain ramp, mid/side coding, mix classifier, wet/dry mix with
 * its level meter, and the coefficients that drive their glides. Ramp and mid/side calls take
 * separate left and right arrays, while the mix takes interleaved frames. Ramp, wet, gain and
 * meter states are passed by reference, so a call goes on where the last one stopped, which the
 * 200-block meter test relies on. Hand-traced inputs are short binary fractions, so those results
 * can be compared exactly.
 */
#include "dsp/GainRamp.h"
#include "dsp/MidSide.h"
#include "dsp/MixAndMeasure.h"
#include "dsp/SmoothingCoefficients.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace wavelith;

using wavelith::test::uniformNoise;

//==============================================================================
TEST (GainRamp, AdvancesTheStateBeforeApplyingIt)
{
    std::vector<double> left { 1, 1, 1 }, right { 2, 2, 2 };
    Double2 state (0.0, 1.0);
    // The state moves first, s = (s - target) * 0.5 + target, and then scales the sample. Lane 0
    // goes 0 -> 0.5 -> 0.75 -> 0.875; lane 1 goes 1 -> 0.5 -> 0.25 -> 0.125, doubled by the 2.0
    // input.
    rampGain (left.data(), right.data(), 3, state, Double2 (1.0, 0.0), 0.5);

    EXPECT_EQ (left, (std::vector<double> { 0.5, 0.75, 0.875 }));
    EXPECT_EQ (right, (std::vector<double> { 1.0, 0.5, 0.25 }));
    EXPECT_EQ (state[0], 0.875);
    EXPECT_EQ (state[1], 0.125);
}

TEST (GainRamp, ZeroCoefficientJumpsAtTheFirstSample)
{
    std::vector<double> left { 1, 1 }, right { 1, 1 };
    Double2 state (0.25, 4.0);
    // With coefficient 0 the recursion collapses to s = target, so the starting states 0.25 and
    // 4.0 leave no trace, not even in the first sample.
    rampGain (left.data(), right.data(), 2, state, Double2 (2.0, 0.5), 0.0);

    EXPECT_EQ (left, (std::vector<double> { 2.0, 2.0 }));
    EXPECT_EQ (right, (std::vector<double> { 0.5, 0.5 }));
}

TEST (GainRamp, EachChannelGetsWhatARampOverItAloneGives)
{
    auto left = uniformNoise (999, 1), right = uniformNoise (999, 2);
    auto expectedLeft = left, expectedRight = right;
    const double alpha = gainAlpha (44100.0, 0.02);
    const double start[2] { 0.1, 3.0 }, target[2] { 1.7, 0.3 };

    for (int c = 0; c < 2; ++c)
    {
        auto& samples = c == 0 ? expectedLeft : expectedRight;
        double s = start[c];

        for (auto& v : samples)
        {
            // The comparison below is exact, so the form of this expression matters: an
            // algebraically equal one such as s * alpha + target * (1 - alpha) could round
            // differently.
            s = (s - target[c]) * alpha + target[c];
            v = s * v;
        }
    }

    Double2 state (start[0], start[1]);
    rampGain (left.data(), right.data(), (std::uint32_t) left.size(), state, Double2 (target[0], target[1]), alpha);

    EXPECT_EQ (left, expectedLeft);
    EXPECT_EQ (right, expectedRight);
}

// The span of what it wrote rides along without changing a sample; it widens the span it is
// given (one per chunk of a block), and a NaN sample does not spoil it.
TEST (GainRamp, MeasuresTheSpanOfWhatItWrote)
{
    const double alpha = gainAlpha (48000.0, 0.02);
    auto left = uniformNoise (777, 5), right = uniformNoise (777, 6);
    right[300] = std::numeric_limits<double>::quiet_NaN();
    auto plainLeft = left, plainRight = right;

    Double2 state (0.2, 2.5), plainState = state;
    LaneSpan span { Double2 (-0.01, 7.0), Double2 (0.01, 8.0) }; // lane 1 starts above every sample
    rampGain (left.data(), right.data(), (std::uint32_t) left.size(), state, Double2 (1.5, 0.5), alpha, span);
    rampGain (plainLeft.data(), plainRight.data(), (std::uint32_t) left.size(), plainState, Double2 (1.5, 0.5), alpha);

    EXPECT_EQ (left, plainLeft);
    // Lane 1 holds a NaN, which compares unequal to itself, so the bytes are compared instead of
    // the values.
    EXPECT_EQ (std::memcmp (right.data(), plainRight.data(), right.size() * sizeof (double)), 0);
    EXPECT_EQ (state[0], plainState[0]);
    EXPECT_EQ (state[1], plainState[1]);

    double low[2] { -0.01, 7.0 }, high[2] { 0.01, 8.0 };

    for (size_t i = 0; i < left.size(); ++i)
        for (int c = 0; c < 2; ++c)
            if (const auto v = (c == 0 ? left : right)[i]; ! std::isnan (v))
            {
                low[c] = std::min (low[c], v);
                high[c] = std::max (high[c], v);
            }

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (span.low[c], low[c]) << "lane " << c;
        EXPECT_EQ (span.high[c], high[c]) << "lane " << c;
    }

    EXPECT_LT (low[1], 7.0);
    EXPECT_EQ (high[1], 8.0);
}

//==============================================================================
TEST (MidSide, EncodingHalvesAndDecodingUndoesIt)
{
    double left[] { 1.0 }, right[] { 0.5 };
    // Mid is (1.0 + 0.5) / 2 = 0.75 and side is (1.0 - 0.5) / 2 = 0.25, written over left and
    // right. Decoding then needs just their sum, 1.0, and their difference, 0.5.
    encodeMidSide (left, right, 1);
    EXPECT_EQ (left[0], 0.75);
    EXPECT_EQ (right[0], 0.25);

    auto l = uniformNoise (512, 3), r = uniformNoise (512, 4);
    const auto originalLeft = l, originalRight = r;
    encodeMidSide (l.data(), r.data(), 512);
    decodeMidSide (l.data(), r.data(), 512);

    for (size_t i = 0; i < l.size(); ++i)
    {
        EXPECT_NEAR (l[i], originalLeft[i], 4e-16);
        EXPECT_NEAR (r[i], originalRight[i], 4e-16);
    }
}

//==============================================================================
TEST (MixMode, IsChosenFromTheWetTargetsAndStates)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case { Double2 targets, states; MixMode expected; };
    // The shortcuts need targets and states of both lanes to sit exactly on 1 or exactly on 0. A
    // state of 1e-300 or 0.9999999 is still gliding and a settled 0.5 needs a blend, so these are
    // mixed; -0.0 equals 0 and counts as dry. NaN equals neither value and so lands in mixed.
    const Case cases[] {
        { { 1, 1 }, { 1, 1 }, MixMode::fullyWet },
        { { 0, 0 }, { 0, 0 }, MixMode::fullyDry },
        { { -0.0, 0 }, { 0, -0.0 }, MixMode::fullyDry },
        { { 1, 1 }, { 1, 0.9999999 }, MixMode::mixed },
        { { 0, 0 }, { 0, 1e-300 }, MixMode::mixed },
        { { 0, 1 }, { 0, 0 }, MixMode::mixed },
        { { 0.5, 0.5 }, { 0.5, 0.5 }, MixMode::mixed },
        { { nan, 1 }, { 1, 1 }, MixMode::mixed },
        { { 0, 0 }, { nan, 0 }, MixMode::mixed },
    };

    for (const auto& c : cases)
        EXPECT_EQ (classifyMix (c.targets, c.states), c.expected)
            << c.targets[0] << " " << c.targets[1] << " / " << c.states[0] << " " << c.states[1];
}

//==============================================================================
namespace
{
/** A block's mix arguments with round numbers. */
struct MixFixture
{
    std::vector<double> wet { 1.0, 2.0, 1.0, 2.0 };
    std::vector<double> dry { 0.5, -1.0, 0.5, -1.0 };
    Double2 wetTargets { 1.0, 0.0 }, wetStates { 0.0, 1.0 };
    Double2 gainTargets { 2.0, 2.0 }, gainStates { 1.0, 1.0 };
    MeterState meter;

    // Both coefficients default to 0.5, which halves the distance to the target per frame: the
    // gain goes 1 -> 1.5 -> 1.75. Wet buffer, states and meter are changed in place.
    void run (MixMode mode, double gainCoefficient = 0.5, double meterCoefficient = 0.5)
    {
        mixAndMeasure (wet.data(), dry.data(), 2, mode, gainCoefficient, meterCoefficient,
                       wetTargets, wetStates, gainTargets, gainStates, Double2 (1.0), meter);
    }
};
} // namespace

TEST (MixAndMeasure, MixedModeBlendsWithGlidingWetAndGain)
{
    MixFixture f;
    // The output is state * w + (1 - state) * d. Lane 0 gives 0.5 * 1.5 + 0.5 * 0.5 = 1.0, then
    // 0.75 * 1.75 + 0.25 * 0.5 = 1.4375; lane 1 ends at 0.25 * 3.5 - 0.75 * 1 = 0.125.
    f.run (MixMode::mixed);

    // Frame 0: wet state (0.5, 0.5), gain 1.5; w = (1.5, 3), d = (0.5, -1).
    // Frame 1: wet state (0.75, 0.25), gain 1.75; w = (1.75, 3.5).
    EXPECT_EQ (f.wet, (std::vector<double> { 1.0, 1.0, 1.4375, 0.125 }));
    EXPECT_EQ (f.wetStates[0], 0.75);
    EXPECT_EQ (f.wetStates[1], 0.25);
    EXPECT_EQ (f.gainStates[0], 1.75);

    // Powers with alpha 0.5 from 0: w^2 = 2.25 then 3.0625 -> 1.125, 2.09375.
    EXPECT_EQ (f.meter.wetPower[0], 2.09375);
    EXPECT_EQ (f.meter.dryPower[0], 0.1875);
    // The reference is the dry power scaled by the squared gain target, 2^2 = 4, and not by the
    // gliding gain, which has reached 1.75 here.
    EXPECT_DOUBLE_EQ (f.meter.gainDb[0], toDecibels (2.09375) - toDecibels (4.0 * 0.1875));
}

TEST (MixAndMeasure, FullyWetAppliesTheGainAndLeavesTheWetState)
{
    MixFixture f;
    f.run (MixMode::fullyWet);

    EXPECT_EQ (f.wet, (std::vector<double> { 1.5, 3.0, 1.75, 3.5 }));
    EXPECT_EQ (f.wetStates[0], 0.0) << "the wet state does not move";
    EXPECT_EQ (f.wetStates[1], 1.0);
    EXPECT_EQ (f.gainStates[1], 1.75);
    EXPECT_EQ (f.meter.wetPower[1], (9.0 * 0.5 + 12.25) * 0.5);
}

TEST (MixAndMeasure, FullyDryTouchesNothingAndReadsZero)
{
    MixFixture f;
    // Nonzero values set in advance tell what is kept from what is written: both powers stay,
    // while the reading goes to 0 dB.
    f.meter.wetPower = Double2 (3.0);
    f.meter.dryPower = Double2 (2.0);
    f.meter.gainDb = Double2 (12.0);
    f.run (MixMode::fullyDry);

    EXPECT_EQ (f.wet, (std::vector<double> { 1.0, 2.0, 1.0, 2.0 }));
    EXPECT_EQ (f.wetStates[0], 0.0);
    EXPECT_EQ (f.gainStates[0], 1.0);
    EXPECT_EQ (f.meter.wetPower[0], 3.0);
    EXPECT_EQ (f.meter.dryPower[1], 2.0);
    EXPECT_EQ (f.meter.gainDb[0], 0.0);
    EXPECT_EQ (f.meter.gainDb[1], 0.0);
}

TEST (GainMeter, ReadsZeroForAnIdentityCurveAtAnyGains)
{
    const double rate = 48000.0;
    const double inputGains[] { 0.125, 1.0, 3.0 }, outputGains[] { 0.1, 1.0, 8.0 };

    for (const auto inputGain : inputGains)
        for (const auto outputGain : outputGains)
        {
            MeterState meter;
            // The gain state starts at its target, so no glide separates the applied gain from the
            // target that the meter divides out. Wet power is then dry power times inputGain^2 *
            // outputGain^2, and the reading differs from 0 dB by rounding alone.
            Double2 wetStates (1.0), gainStates (outputGain);
            const auto block = 512u;

            for (unsigned b = 0; b < 200; ++b)
            {
                const auto dry = uniformNoise (2 * block, b);
                auto wet = dry;

                for (auto& v : wet)
                    v *= inputGain; // the identity curve passes the raised input through

                mixAndMeasure (wet.data(), dry.data(), block, MixMode::fullyWet, gainAlpha (rate, 0.05), meterAlpha (rate),
                               Double2 (1.0), wetStates, Double2 (outputGain), gainStates, Double2 (inputGain), meter);
            }

            EXPECT_NEAR (meter.gainDb[0], 0.0, 1e-9) << inputGain << " " << outputGain;
            EXPECT_NEAR (meter.gainDb[1], 0.0, 1e-9) << inputGain << " " << outputGain;
        }
}

TEST (GainMeter, SilenceReadsZeroAndAnOffsetOnSilenceReadsVeryHigh)
{
    MeterState silent, offset;
    Double2 wetStates (1.0), gainStates (1.0);
    std::vector<double> dry (2 * 4800, 0.0), wet = dry, shifted (dry.size(), 0.25);

    mixAndMeasure (wet.data(), dry.data(), 4800, MixMode::fullyWet, 0.0, meterAlpha (48000.0),
                   Double2 (1.0), wetStates, Double2 (1.0), gainStates, Double2 (1.0), silent);
    // A constant 0.25 over silent dry input: the wet power nears 0.0625, about -12 dB, against a
    // floor of about -379 dB, so the reading is near 367 dB and finite.
    mixAndMeasure (shifted.data(), dry.data(), 4800, MixMode::fullyWet, 0.0, meterAlpha (48000.0),
                   Double2 (1.0), wetStates, Double2 (1.0), gainStates, Double2 (1.0), offset);

    EXPECT_EQ (silent.gainDb[0], 0.0);
    EXPECT_EQ (silent.gainDb[1], 0.0);
    EXPECT_GT (offset.gainDb[0], 300.0);
    EXPECT_EQ (offset.dryPower[0], 0.0);
}

TEST (GainMeter, RecoversAfterANonFiniteSample)
{
    MeterState meter;
    Double2 wetStates (1.0), gainStates (1.0);
    std::vector<double> dry (64, 0.5), wet (64, 0.5);
    // Interleaved, index 10 is lane 0 of frame 5 and index 11 is lane 1 of the same frame.
    wet[10] = std::numeric_limits<double>::infinity();
    dry[11] = std::numeric_limits<double>::quiet_NaN();

    mixAndMeasure (wet.data(), dry.data(), 32, MixMode::fullyWet, 0.0, 0.9,
                   Double2 (1.0), wetStates, Double2 (1.0), gainStates, Double2 (1.0), meter);

    // A one-pole recursion would carry infinity or NaN forward for good, so a non-finite power is
    // put back to 0. That it is exactly 0 although 26 finite frames follow shows that the reset
    // comes after the block's frames.
    EXPECT_EQ (meter.wetPower[0], 0.0);
    EXPECT_EQ (meter.dryPower[1], 0.0);
    EXPECT_GT (meter.dryPower[0], 0.0) << "a finite power keeps its value";
    EXPECT_TRUE (std::isfinite (meter.gainDb[0]));
    EXPECT_TRUE (std::isfinite (meter.gainDb[1]));
}

TEST (Decibels, ConvertPowersWithAFloorUnderSilence)
{
    EXPECT_EQ (toDecibels (1.0), 0.0);
    EXPECT_NEAR (toDecibels (100.0), 20.0, 1e-12);
    // Powers use 10 * log10. Zero is lifted to a floor of about 1.2e-38, which gives a finite
    // reading instead of minus infinity.
    EXPECT_NEAR (toDecibels (0.0), -379.29779, 1e-5);
}

//==============================================================================
TEST (SmoothingCoefficients, FollowTheOnePoleCutoffs)
{
    // The coefficient is exp (-2 pi / (time * rate)): 2 pi / 2400 = 0.002618 gives 0.99739. The
    // meter's value corresponds to a time of 0.1 s.
    EXPECT_NEAR (gainAlpha (48000.0, 0.05), 0.99739, 1e-5);
    EXPECT_NEAR (meterAlpha (48000.0), 0.99869, 1e-5);

    // The knot glide runs at the oversampled rate and takes the same time at every factor.
    EXPECT_NEAR (knotAlpha (48000.0, 0.05, 3), gainAlpha (384000.0, 0.05), 1e-15);
    EXPECT_EQ (knotAlpha (48000.0, 0.05, 0), gainAlpha (48000.0, 0.05));

    // No smoothing time (or a nonsensical one) jumps instead of gliding.
    for (const auto time : { 0.0, -0.01, std::numeric_limits<double>::quiet_NaN() })
    {
        // A time of -0.01 s put straight into the formula would give exp (0.0131), above 1, and a
        // glide with that factor runs away from its target.
        EXPECT_EQ (gainAlpha (48000.0, time), 0.0);
        EXPECT_EQ (knotAlpha (48000.0, time, 2), 0.0);
    }

    EXPECT_EQ (gainAlpha (0.0, 0.05), 0.0);
    EXPECT_EQ (meterAlpha (-48000.0), 0.0);
}
