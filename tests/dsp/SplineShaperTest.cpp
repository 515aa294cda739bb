/*
 * Covers the state a SplineShaper keeps between calls: its starting values and alignment, the
 * glide of knots toward targets, and the snap that skips the glide. Most tests start from
 * glidingShaper, whose lanes head for different slopes, so an expected value also shows which lane
 * it came from. Each processed frame moves the active knots before it evaluates, so results depend
 * on how many frames ran earlier.
 */
#include "dsp/SplineShaper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace wavelith;

namespace
{
bool isAligned64 (const void* pointer)
{
    return reinterpret_cast<std::uintptr_t> (pointer) % 64 == 0;
}

SplineKnot knot (double x, double y, double tangent, double smoothness)
{
    return { Double2 (x), Double2 (y), Double2 (tangent), Double2 (smoothness) };
}

/** A shaper whose current knots are the identity through (0, 0) and (1, 1), gliding toward
    y = 2x (lane 0) and y = x / 2 (lane 1) through the same knots, straight segments.
*/
std::unique_ptr<SplineShaper> glidingShaper (double alpha)
{
    auto shaper = SplineShaper::create();
    shaper->knots[0] = knot (0, 0, 1, 0);
    shaper->knots[1] = knot (1, 1, 1, 0);
    shaper->targets[0] = knot (0, 0, 1, 0);
    // Only the upper knot's y has to move, from 1 to 2 in lane 0 and from 1 to 0.5 in lane 1.
    // Smoothness 0 keeps the tangents out of results between the knots.
    shaper->targets[1] = { Double2 (1.0), Double2 (2.0, 0.5), Double2 (1.0), Double2 (0.0) };
    shaper->smoothingCoefficient = Double2 (alpha);
    return shaper;
}
} // namespace

TEST (SplineShaper, StartsAtZeroOnAlignedStorage)
{
    const auto created = SplineShaper::create();
    // Plain new has to honour the 64-byte alignment too, not just create().
    const std::unique_ptr<SplineShaper> allocated (new SplineShaper());

    for (const auto* shaper : { created.get(), allocated.get() })
    {
        EXPECT_TRUE (isAligned64 (shaper));

        EXPECT_EQ (shaper->symmetryFlags[0], 0.0);
        EXPECT_EQ (shaper->symmetryFlags[1], 0.0);

        for (const auto& k : shaper->knots)
            for (const auto* field : { &k.x, &k.y, &k.tangent, &k.smoothness })
            {
                EXPECT_EQ ((*field)[0], 0.0);
                EXPECT_EQ ((*field)[1], 0.0);
            }
    }
}

TEST (SplineShaper, KnotsGlideOneStepPerFrameBeforeTheCurveIsEvaluated)
{
    // alpha = 0.5: after one frame lane 0's upper knot sits at y = 1.5, after two at 1.75.
    auto shaper = glidingShaper (0.5);
    // Lane 1's upper knot moves from 1 to 0.75, and halfway along the segment that gives 0.375.
    const auto first = shaper->processFrame (Double2 (0.5), 2);
    EXPECT_EQ (first[0], 0.75);
    EXPECT_EQ (first[1], 0.375);

    const auto second = shaper->processFrame (Double2 (0.5), 2);
    EXPECT_EQ (second[0], 0.875);
    EXPECT_EQ (shaper->knots[1].y[0], 1.75);
    EXPECT_EQ (shaper->knots[1].y[1], 0.625);
}

TEST (SplineShaper, ZeroCoefficientReachesTheTargetsAtTheFirstFrame)
{
    auto shaper = glidingShaper (0.0);
    // (c - t) * 0 + t is t, so the first frame already sees slopes 2 and 0.5.
    const auto y = shaper->processFrame (Double2 (0.5), 2);
    EXPECT_EQ (y[0], 1.0);
    EXPECT_EQ (y[1], 0.25);
}

TEST (SplineShaper, BufferProcessingEqualsFrameByFrameProcessing)
{
    auto byFrame = glidingShaper (0.9);
    auto byBuffer = glidingShaper (0.9);
    // Lane 1 alone is symmetric, and both lanes' inputs cross zero, so the flags have to be
    // applied per lane.
    byFrame->symmetryFlags = byBuffer->symmetryFlags = Double2 (0.0, 1.0);

    std::vector<double> frames;

    for (int i = 0; i < 100; ++i)
    {
        frames.push_back (-1.5 + 0.03 * i);
        frames.push_back (1.2 - 0.025 * i);
    }

    auto expected = frames;

    for (size_t i = 0; i < expected.size(); i += 2)
        byFrame->processFrame (Double2::load (&expected[i]), 2).store (&expected[i]);

    // The vector holds 200 doubles, which makes 100 frames.
    byBuffer->processBuffer (frames.data(), (std::uint32_t) frames.size() / 2, 2);

    EXPECT_EQ (frames, expected);
    EXPECT_EQ (byBuffer->knots[1].y[0], byFrame->knots[1].y[0]);
    EXPECT_EQ (byBuffer->knots[1].y[1], byFrame->knots[1].y[1]);
}

TEST (SplineShaper, ActiveCountsOutsideTheSlotsAreHarmless)
{
    auto shaper = glidingShaper (0.5);

    // No active knot: the frames stay as they are and no knot moves.
    double frames[] { 0.5, 0.5, -0.25, 0.75 };
    shaper->processBuffer (frames, 2, 0);
    shaper->processBuffer (frames, 2, -3);
    EXPECT_EQ (shaper->processFrame (Double2 (0.3), 0)[0], 0.3);
    EXPECT_EQ (frames[2], -0.25);
    EXPECT_EQ (shaper->knots[1].y[0], 1.0);

    // More than the slots: all 15 slots take part, nothing beyond them is read.
    for (size_t s = 2; s < SplineShaper::numKnotSlots; ++s)
        shaper->knots[s] = shaper->targets[s] = knot (5.0 + (double) s, 0.0, 0.0, 0.0);

    // The added knots start at x = 7 and already sit on their targets, so the input still falls on
    // the first segment. The result is that of a single glide step, which also confirms that the
    // calls without active knots moved nothing.
    const auto clamped = shaper->processFrame (Double2 (0.5), 1000);
    EXPECT_EQ (clamped[0], 0.75);
    EXPECT_EQ (clamped[1], 0.375);
}

TEST (SplineShaper, SnapCopiesEveryTargetSlot)
{
    auto shaper = glidingShaper (0.999);
    // The last slot is outside the two active ones, so it shows that the snap does not depend on
    // an active count.
    shaper->targets.back() = knot (1.5, -1, 3, 0.25);
    shaper->snapToTargets();

    EXPECT_EQ (shaper->knots[1].y[0], 2.0);
    EXPECT_EQ (shaper->knots[1].y[1], 0.5);
    EXPECT_EQ (shaper->knots.back().tangent[1], 3.0);
    // This frame glides as well, but from knots already at their targets, so y stays at 2 * 0.5.
    EXPECT_EQ (shaper->processFrame (Double2 (0.5), 2)[0], 1.0);
}
