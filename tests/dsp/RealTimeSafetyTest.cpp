/*
 * Runs the shaper, the block primitives and the hand-over of the input span under a counter of
 * memory allocations and locks, and expects none. Buffers, shaper and most states are set up
 * before the counter exists, so their own allocations are not counted. The results of the
 * processing go unchecked, except for the span that is handed over at the end.
 */
#include "dsp/GainRamp.h"
#include "dsp/MidSide.h"
#include "dsp/MixAndMeasure.h"
#include "dsp/SmoothingCoefficients.h"
#include "dsp/SplineShaper.h"
#include "processor/InputSpan.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace wavelith;

TEST (RealTimeSafety, ShaperAndBlockPrimitivesNeitherAllocateNorLock)
{
    using wavelith::test::ScopedAllocationCounter;

    if (! ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks are not available in this build";

    auto shaper = SplineShaper::create();

    // Knots go up in steps of 0.125 from -1, so slot 8 sits at 0.
    for (size_t s = 0; s < SplineShaper::numKnotSlots; ++s)
        shaper->targets[s] = { Double2 (-1.0 + 0.125 * (double) s), Double2 (0.5), Double2 (1.0), Double2 (1.0) };

    shaper->symmetryFlags = Double2 (1.0, 0.0);
    std::vector<double> left (256, 0.25), right (256, -0.5), interleaved (512, 0.1), dry (512, 0.2);
    MeterState meter;
    Double2 gain (1.0), wetState (0.5), outputGain (1.0);

    ScopedAllocationCounter counter;

    shaper->smoothingCoefficient = Double2 (knotAlpha (48000.0, 0.05, 2));
    shaper->snapToTargets();
    shaper->processBuffer (interleaved.data(), 256, SplineShaper::numKnotSlots);

    // Every frame loop, at rest (sorted table or scan) and gliding.
    for (const auto instructionSet : { SplineShaper::InstructionSet::baseline, SplineShaper::InstructionSet::avx2 })
        for (const auto lookup : { SplineShaper::RestingLookup::sortedTable, SplineShaper::RestingLookup::scan })
        {
            shaper->snapToTargets();
            shaper->processBuffer (interleaved.data(), 255, SplineShaper::numKnotSlots, instructionSet, lookup);
            // Moving a target after the snap leaves the current knot behind it, so the second call
            // glides. It is put back afterwards so that the next combination starts from the same
            // curve at rest.
            shaper->targets[3].y = Double2 (0.75);
            shaper->processBuffer (interleaved.data(), 255, SplineShaper::numKnotSlots, instructionSet, lookup);
            shaper->targets[3].y = Double2 (0.5);
        }

    shaper->processFrame (Double2 (0.3), 3);
    SplineShaper::evaluate (shaper->knots.data(), 7, Double2 (-0.2), shaper->symmetryFlags);

    const auto alpha = gainAlpha (48000.0, 0.05);
    encodeMidSide (left.data(), right.data(), 256);
    rampGain (left.data(), right.data(), 256, gain, Double2 (2.0), alpha);
    decodeMidSide (left.data(), right.data(), 256);

    // The wet state is still 0.5 when the list is built, which makes the first mode mixed; the
    // other two are named directly.
    for (const auto mode : { classifyMix (Double2 (1.0), wetState), MixMode::fullyWet, MixMode::fullyDry })
        mixAndMeasure (interleaved.data(), dry.data(), 256, mode, alpha, meterAlpha (48000.0),
                       Double2 (1.0), wetState, Double2 (0.5), outputGain, Double2 (2.0), meter);

    toDecibels (meter.wetPower[0]);

    EXPECT_EQ (counter.getAllocations(), 0);
    EXPECT_EQ (counter.getLocks(), 0);
}

TEST (RealTimeSafety, InputSpanHandOverNeitherAllocatesNorLocks)
{
    using wavelith::test::ScopedAllocationCounter;

    if (! ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks are not available in this build";

    InputSpan span;
    std::vector<double> left (256, 0.25), right (256, 0.25);
    left[17] = right[17] = -0.75;
    Double2 gain (1.0);

    ScopedAllocationCounter counter;

    LaneSpan measured;
    // Gain 1 and coefficient 0 leave the samples as they are, so the measured span is -0.75 to
    // 0.25.
    rampGain (left.data(), right.data(), 256, gain, Double2 (1.0), 0.0, measured);
    span.widen (measured);

    // Lane 1 now spans the union of both calls: low from -0.9, high still 0.25. Taking it empties
    // it, which the second take shows.
    span.widen (1, -0.9, 0.1);
    const auto taken = span.take (1);
    const auto empty = span.take (1);

    EXPECT_EQ (counter.getAllocations(), 0);
    EXPECT_EQ (counter.getLocks(), 0);
    EXPECT_FLOAT_EQ (taken.low, -0.9f);
    EXPECT_FLOAT_EQ (taken.high, 0.25f);
    EXPECT_TRUE (empty.isEmpty());
}
