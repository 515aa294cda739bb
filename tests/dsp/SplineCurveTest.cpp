/*
 * Checks SplineShaper in two stages: single evaluations against values worked out by hand, then
 * random knots against the one-lane curve on plain doubles. Evaluation is tested on its own first,
 * then through processBuffer with gliding knots, and last with resting knots, where the sorted
 * table has to agree with the scan. Knots are built per lane as ScalarKnot and packed into
 * two-lane SplineKnot just before the shaper sees them, so both sides start from the same numbers.
 * Randomness comes from RandomCurves with fixed seeds, which makes a failing trial repeatable.
 */
#include "dsp/SplineShaper.h"

#include "dsp/ScalarSplineReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined (__SSE2__)
 #include <xmmintrin.h>
#endif

using namespace wavelith;

using wavelith::test::ScalarKnot;

namespace
{
std::uint64_t bitsOf (double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

SplineKnot bothLanes (const ScalarKnot& k)
{
    return { Double2 (k.x), Double2 (k.y), Double2 (k.tangent), Double2 (k.smoothness) };
}

// The first value of each pair is lane 0. The checks index results and knots with [lane] in the
// same order, so swapping a pair here would compare each lane with the other's reference.
SplineKnot fromLanes (const ScalarKnot& lane0, const ScalarKnot& lane1)
{
    return { { lane0.x, lane1.x }, { lane0.y, lane1.y }, { lane0.tangent, lane1.tangent },
             { lane0.smoothness, lane1.smoothness } };
}

// One evaluation with a known answer; expected holds for both lanes, because knots, input and flag
// are the same in each.
struct CurveCase
{
    std::string what;
    std::vector<ScalarKnot> knots;
    bool symmetric;
    double x;
    double expected;
};

// Knots as (x, y, tangent, smoothness).
const std::vector<ScalarKnot> flatEnds { { 0, 0, 0, 1 }, { 1, 1, 0, 1 } };
// At x = 0.25 the line gives 0.25 and the cubic 0.25 + 0.1875 * (0.25 - 0.75) = 0.15625;
// smoothness 0.5 lands halfway, at 0.203125.
const std::vector<ScalarKnot> halfSmooth { { 0, 0, 0, 0.5 }, { 1, 1, 0, 0.5 } };
const std::vector<ScalarKnot> straight { { 0, 0, 0, 0 }, { 1, 1, 0, 0 } };
// With these tangents the cubic would give 1.5625 at x = 0.25. Smoothness 0 multiplies its
// distance from the line by zero, so 0.25 remains.
const std::vector<ScalarKnot> steepStraight { { 0, 0, 7, 0 }, { 1, 1, -9, 0 } };
const std::vector<ScalarKnot> slopedEnds { { -0.5, -1, 2, 1 }, { 0.5, 1, 0.5, 1 } };
// A lone knot is leftmost and rightmost at once, so both sides follow one tangent line: 0.5 + 1 *
// 3 = 3.5 at x = 1.25 and 0.5 - 1 * 3 = -2.5 at x = -0.75.
const std::vector<ScalarKnot> single { { 0.25, 0.5, 3, 1 } };
const std::vector<ScalarKnot> offset { { -1, 0.5, 0, 0 }, { 1, 0.5, 0, 0 } };
// Symmetry folds the input, not the knots: x = -0.5 is looked up at 0.5, still between the knots
// at -1 and 1, and the result 0.75 is then negated.
const std::vector<ScalarKnot> negativeLower { { -1, 0, 0, 0 }, { 1, 1, 0, 0 } };
// Every folded input lies above this knot, so the rightmost tangent line applies: -0.25 + 0.75 * 2
// = 1.25 for an input of 0.25.
const std::vector<ScalarKnot> negativeOnly { { -0.5, -0.25, 2, 1 } };
// Slots 1 and 2 share x = 0.5; slot 1 must win as lower and as upper neighbour.
const std::vector<ScalarKnot> sharedX { { 0, 0, 0, 0 }, { 0.5, 0.5, 0, 0 }, { 0.5, 1.5, 0, 0 }, { 1, 1, 0, 0 } };
// Two leftmost knots at x = 0; slot 0's tangent line must win.
const std::vector<ScalarKnot> sharedLeftmost { { 0, 0, 1, 1 }, { 0, 2, 5, 1 }, { 1, 1, 0, 1 } };
// Unsorted slots with tangents and partial smoothness: a knot hit exactly gives its y.
const std::vector<ScalarKnot> unsorted { { 2, 1, 0, 1 }, { -1, 0.5, 2, 0.3 }, { 0.5, -0.25, -3, 0.7 } };

// The shared-x cases are chosen so that the wrong slot gives another number. In sharedX, slot 2
// would yield 1.25 instead of 0.75 at x = 0.75, and 0.75 instead of 0.25 at x = 0.25. In
// sharedLeftmost, slot 1 would yield 2 - 5 = -3 instead of -1.
const std::vector<CurveCase> curveCases {
    { "cubic with flat ends", flatEnds, false, 0.25, 0.15625 },
    { "half smoothness blends line and cubic", halfSmooth, false, 0.25, 0.203125 },
    { "zero smoothness is the straight line", straight, false, 0.25, 0.25 },
    { "zero smoothness ignores the tangents", steepStraight, false, 0.25, 0.25 },
    { "flat tangent line above the knots", flatEnds, false, 1.5, 1.0 },
    { "flat tangent line below the knots", flatEnds, false, -0.5, 0.0 },
    { "symmetric negative input", flatEnds, true, -0.25, -0.15625 },
    { "knot hit exactly (upper neighbour)", flatEnds, false, 1.0, 1.0 },
    { "lowest knot hit exactly", flatEnds, false, 0.0, 0.0 },
    { "leftmost tangent line", slopedEnds, false, -1.5, -3.0 },
    { "rightmost tangent line", slopedEnds, false, 2.5, 2.0 },
    { "single knot, above", single, false, 1.25, 3.5 },
    { "single knot, below", single, false, -0.75, -2.5 },
    { "single knot, at it", single, false, 0.25, 0.5 },
    { "equal x: lowest slot is the lower neighbour", sharedX, false, 0.75, 0.75 },
    { "equal x: lowest slot is the upper neighbour", sharedX, false, 0.25, 0.25 },
    { "equal x: lowest slot is the leftmost knot", sharedLeftmost, false, -1.0, -1.0 },
    { "symmetric +0.0 keeps the offset", offset, true, 0.0, 0.5 },
    { "symmetric -0.0 counts as negative", offset, true, -0.0, -0.5 },
    { "symmetric: a knot at negative x is the lower neighbour", negativeLower, true, 0.5, 0.75 },
    { "symmetric: mirrored", negativeLower, true, -0.5, -0.75 },
    { "symmetric: only negative knots, tangent line", negativeOnly, true, 0.25, 1.25 },
    { "symmetric: only negative knots, mirrored", negativeOnly, true, -0.25, -1.25 },
    { "not symmetric: negative input uses the curve there", negativeLower, false, -0.5, 0.25 },
};
} // namespace

TEST (SplineCurve, GivesTheExpectedValueForEachCase)
{
    for (const auto& c : curveCases)
    {
        // All cases run in one test, so the trace is what names the failing one.
        SCOPED_TRACE (c.what);
        std::vector<SplineKnot> knots;

        for (const auto& k : c.knots)
            knots.push_back (bothLanes (k));

        const auto flag = c.symmetric ? 1.0 : 0.0;
        const auto y = SplineShaper::evaluate (knots.data(), (int) knots.size(), Double2 (c.x), Double2 (flag));

        // Exact: every case is built from values that the arithmetic represents exactly.
        EXPECT_EQ (bitsOf (y[0]), bitsOf (c.expected)) << y[0];
        EXPECT_EQ (bitsOf (y[1]), bitsOf (c.expected)) << y[1];
    }
}

// A tolerance replaces the bit comparison because the spacing of 1.5 has no exact reciprocal and
// the smoothness values are not exact either, so the blend may round in the last digits.
TEST (SplineCurve, KnotsHitExactlyGiveTheirY)
{
    std::vector<SplineKnot> knots;

    for (const auto& k : unsorted)
        knots.push_back (bothLanes (k));

    for (const auto& k : unsorted)
    {
        // The flags must read as not symmetric: folding would look up the knot at -1 as x = 1 and
        // miss its y of 0.5.
        const auto y = SplineShaper::evaluate (knots.data(), (int) knots.size(), Double2 (k.x), Double2());
        EXPECT_NEAR (y[0], k.y, 1e-15) << "knot at " << k.x;
    }
}

// The one-lane reference needs at least one knot, so the empty case is pinned here. The null
// pointer must not be read, and the symmetry flag must leave -0.7 as it is.
TEST (SplineCurve, WithoutKnotsTheInputPassesThrough)
{
    const Double2 x (0.3, -0.7);
    const auto y = SplineShaper::evaluate (nullptr, 0, x, Double2 (1.0));
    EXPECT_EQ (y[0], 0.3);
    EXPECT_EQ (y[1], -0.7);
}

//==============================================================================
namespace
{
// All draws share one engine, so adding, removing or reordering a call changes every later value.
// The standard distributions may also produce different sequences on different standard libraries,
// even from the same seed.
struct RandomCurves
{
    std::mt19937 random { 20261221 };

    // The distribution is built anew for each draw and carries nothing over, so reseeding the
    // engine alone is enough to restart a sequence.
    double uniform (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); }
    bool chance (double p) { return std::bernoulli_distribution (p) (random); }

    // Values as the parameters deliver them: floats from their ranges, sometimes shared x.
    ScalarKnot knot (const ScalarKnot* earlier, int numEarlier)
    {
        // Braces evaluate their elements from left to right, which fixes the order of the draws.
        // Smoothness reaches outside 0 to 1 on purpose of range coverage: the blend is not clamped
        // and then extrapolates past the line or the cubic.
        ScalarKnot k { (double) (float) uniform (-2, 2), (double) (float) uniform (-2, 2),
                       (double) (float) uniform (-20, 20), (double) (float) uniform (-0.25, 1.25) };

        // The count is tested first, so slot 0 never asks for an index in the empty range 0 to -1.
        if (numEarlier > 0 && chance (0.1))
            k.x = earlier[std::uniform_int_distribution<int> (0, numEarlier - 1) (random)].x;

        return k;
    }

    void fill (ScalarKnot* lane, int n)
    {
        // The lane serves as its own source of earlier knots; passing s limits the choice to slots
        // this call has already written.
        for (int s = 0; s < n; ++s)
            lane[s] = knot (lane, s);
    }

    // Inside and beyond the knots, at a knot, both zeros, and now and then a value that is not
    // finite (its NaN must come out the same too).
    double input (const ScalarKnot* lane, int n)
    {
        // Needs n >= 1, since case 0 picks a slot. Values 5 to 12 reach the default, so 8 of 13
        // draws fall in or just beyond the knots' range of -2 to 2.
        switch (std::uniform_int_distribution<int> (0, 12) (random))
        {
            case 0:  return lane[std::uniform_int_distribution<int> (0, n - 1) (random)].x;
            case 1:  return chance (0.5) ? 0.0 : -0.0;
            case 2:  return uniform (-40, 40);
            case 3:  return chance (0.5) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
            case 4:  return chance (0.5) ? std::numeric_limits<double>::quiet_NaN() : -std::numeric_limits<double>::quiet_NaN();
            default: return uniform (-2.5, 2.5);
        }
    }
};
} // namespace

TEST (SplineCurve, TwoLanesMatchAOneLaneEvaluationBitForBit)
{
    RandomCurves curves;

    for (int trial = 0; trial < 3000; ++trial)
    {
        // Cycles through every active count from 1 to the full number of slots.
        const int n = 1 + trial % SplineShaper::numKnotSlots;
        ScalarKnot lanes[2][SplineShaper::numKnotSlots];
        curves.fill (lanes[0], n);
        curves.fill (lanes[1], n);

        SplineKnot knots[SplineShaper::numKnotSlots];

        for (int s = 0; s < n; ++s)
            knots[s] = fromLanes (lanes[0][s], lanes[1][s]);

        const bool symmetric[2] { curves.chance (0.5), curves.chance (0.5) };
        const Double2 flags (symmetric[0] ? 1.0 : 0.0, symmetric[1] ? 1.0 : 0.0);
        // The two arguments may be drawn in either order. The comparison holds regardless, because
        // the expected value is computed from x[lane] as stored.
        const Double2 x (curves.input (lanes[0], n), curves.input (lanes[1], n));

        const auto y = SplineShaper::evaluate (knots, n, x, flags);

        for (int lane = 0; lane < 2; ++lane)
        {
            const auto expected = wavelith::test::evaluateScalarCurve (lanes[lane], n, x[lane], symmetric[lane]);
            ASSERT_EQ (bitsOf (y[lane]), bitsOf (expected))
                << "trial " << trial << ", lane " << lane << ", n " << n << ", x " << x[lane]
                << ": " << y[lane] << " vs " << expected;
        }
    }
}

namespace
{
/** Every frame loop processBuffer can run on this processor. */
struct FrameLoop
{
    SplineShaper::InstructionSet instructionSet;
    SplineShaper::RestingLookup restingLookup;
    const char* name;
};

// Leaves out loops whose instruction set the processor lacks, since running them could stop the
// whole test program with an illegal instruction.
std::vector<FrameLoop> frameLoops()
{
    using I = SplineShaper::InstructionSet;
    using L = SplineShaper::RestingLookup;
    std::vector<FrameLoop> loops;

    for (const auto& loop : { FrameLoop { I::baseline, L::sortedTable, "baseline, sorted table" }, FrameLoop { I::baseline, L::scan, "baseline, scan" },
                              FrameLoop { I::avx2, L::sortedTable, "AVX2, sorted table" }, FrameLoop { I::avx2, L::scan, "AVX2, scan" } })
        if (SplineShaper::supports (loop.instructionSet))
            loops.push_back (loop);

    return loops;
}
} // namespace

TEST (SplineCurve, GlidingKnotsMatchAOneLaneGlideBitForBit)
{
    // Blocks of several lengths (odd ones end on a single frame); with the faster coefficients
    // the knots settle within the run, so blocks on resting knots are compared too.
    const std::uint32_t blockLengths[] { 1, 2, 7, 33, 64, 13, 40, 64, 64, 64 };
    // With 0.0 the knots land on their targets in the first frame; with 0.999 about 70 percent of
    // the distance is still left after the 352 frames of all blocks.
    const double coefficients[] { 0.0, 0.25, 0.5, 0.9, 0.999 };

    for (const auto& loop : frameLoops())
    for (int trial = 0, seed = 20261221; trial < 200; ++trial)
    {
        SCOPED_TRACE (loop.name);
        RandomCurves curves;
        // Reseeding by trial number gives each frame loop the same trials, and makes one trial
        // independent of how many draws came before it.
        curves.random.seed ((unsigned) seed + (unsigned) trial);
        const int n = 1 + trial % SplineShaper::numKnotSlots;
        wavelith::test::ScalarGlidingCurve reference[2];
        auto shaper = SplineShaper::create();

        for (int lane = 0; lane < 2; ++lane)
        {
            // All slots are filled, not just the n active ones, so that an inactive slot has a
            // distance to travel and would visibly move if it were glided.
            curves.fill (reference[lane].current, SplineShaper::numKnotSlots);
            curves.fill (reference[lane].targets, SplineShaper::numKnotSlots);
            reference[lane].alpha = coefficients[trial % 5];
            reference[lane].symmetric = curves.chance (0.5);
        }

        // Starts lane 0 at its targets while lane 1 still has to move, so the two lanes do not
        // come to rest together.
        if (trial % 11 == 0)
            std::copy (std::begin (reference[0].targets), std::end (reference[0].targets), reference[0].current);

        reference[1].alpha = reference[0].alpha;

        for (int s = 0; s < SplineShaper::numKnotSlots; ++s)
        {
            shaper->knots[(size_t) s] = fromLanes (reference[0].current[s], reference[1].current[s]);
            shaper->targets[(size_t) s] = fromLanes (reference[0].targets[s], reference[1].targets[s]);
        }

        shaper->smoothingCoefficient = Double2 (reference[0].alpha);
        shaper->symmetryFlags = Double2 (reference[0].symmetric ? 1.0 : 0.0, reference[1].symmetric ? 1.0 : 0.0);
        // Copied before the first block, for the comparison at the end of the trial.
        const auto untouchedSlot = shaper->knots.back();

        for (const auto length : blockLengths)
        {
            std::vector<double> frames;

            for (std::uint32_t frame = 0; frame < length; ++frame)
            {
                // The knot positions are those from before the block. The first frame glides
                // before it evaluates, so an input taken from a knot is sure to hit it exactly
                // only once the knots rest.
                frames.push_back (curves.input (reference[0].current, n));
                frames.push_back (curves.input (reference[1].current, n));
            }

            // processBuffer overwrites its frames in place, so the reference needs its own copy of
            // the input.
            auto expected = frames;

            for (size_t frame = 0; frame < length; ++frame)
                for (int lane = 0; lane < 2; ++lane)
                    expected[2 * frame + (size_t) lane] = reference[lane].processFrame (frames[2 * frame + (size_t) lane], n);

            // The length counts frames, each of two doubles. Shaper and references both carry
            // their knots into the next block, so an error in one block spreads to later ones.
            shaper->processBuffer (frames.data(), length, n, loop.instructionSet, loop.restingLookup);

            for (size_t i = 0; i < frames.size(); ++i)
                ASSERT_EQ (bitsOf (frames[i]), bitsOf (expected[i])) << "trial " << trial << ", block of " << length << ", value " << i;
        }

        // The outputs alone could miss a wrong knot that was no neighbour of any input, so the
        // glided state is compared as well.
        for (int s = 0; s < n; ++s)
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                const auto& knot = shaper->knots[(size_t) s];
                ASSERT_EQ (bitsOf (knot.x[lane]), bitsOf (reference[lane].current[s].x));
                ASSERT_EQ (bitsOf (knot.y[lane]), bitsOf (reference[lane].current[s].y));
                ASSERT_EQ (bitsOf (knot.tangent[lane]), bitsOf (reference[lane].current[s].tangent));
                ASSERT_EQ (bitsOf (knot.smoothness[lane]), bitsOf (reference[lane].current[s].smoothness));
            }
        }

        // With every slot active there is no inactive slot left to check.
        if (n < SplineShaper::numKnotSlots)
        {
            EXPECT_EQ (bitsOf (shaper->knots.back().y[1]), bitsOf (untouchedSlot.y[1])) << "inactive slots do not glide";
        }
    }
}

TEST (SplineCurve, RestingLookupsAgreeBitForBitOnAnyKnots)
{
    // Knot sets that crowd the table's corner cases: many shared x (+0.0 beside -0.0 among them),
    // and now and then an x at or beyond the largest single-precision value, infinite or not a
    // number, where processBuffer falls back to the scan. The resting scan is the reference;
    // where every x is an ordinary value the one-lane curve is checked too.
    using I = SplineShaper::InstructionSet;
    using L = SplineShaper::RestingLookup;
    // The order matters: indices 0 and 1 are the two zeros, and 2 to 8 are the values that count
    // as odd knot positions.
    const double odd[] { 0.0, -0.0, 3.4028234663852886e38, -3.4028234663852886e38, 1.0e300, -1.0e300,
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN() };
    RandomCurves curves;

    for (int trial = 0; trial < 400; ++trial)
    {
        const int n = 1 + trial % SplineShaper::numKnotSlots;
        const bool withOddX = trial % 4 == 3;
        ScalarKnot lanes[2][SplineShaper::numKnotSlots];

        for (auto& lane : lanes)
        {
            curves.fill (lane, n);

            for (int s = 0; s < n; ++s)
            {
                // A fifth of the slots become a zero of either sign. The index range of the copy
                // includes s itself, which leaves that x unchanged.
                if (curves.chance (0.2))
                    lane[s].x = odd[curves.chance (0.5) ? 0 : 1];
                else if (curves.chance (0.3))
                    lane[s].x = lane[std::uniform_int_distribution<int> (0, s) (curves.random)].x;

                // Applied last, so it overrides the choices above; later slots may still copy the
                // odd value and share it.
                if (withOddX && curves.chance (0.15))
                    lane[s].x = odd[std::uniform_int_distribution<int> (2, 8) (curves.random)];
            }
        }

        auto shaper = SplineShaper::create();

        for (int s = 0; s < n; ++s)
            shaper->targets[(size_t) s] = fromLanes (lanes[0][s], lanes[1][s]);

        // Makes knots and targets equal, which is what puts the shaper at rest from the first
        // frame.
        shaper->snapToTargets();
        const bool symmetric[2] { curves.chance (0.5), curves.chance (0.5) };
        shaper->symmetryFlags = Double2 (symmetric[0] ? 1.0 : 0.0, symmetric[1] ? 1.0 : 0.0);

        std::vector<double> input;

        // Lane 0 and lane 1 alternate, so i % 2 below recovers the lane. The odd count of 41 ends
        // on a single frame, and every fifth frame takes its input from the odd values.
        for (int frame = 0; frame < 41; ++frame)
            for (const auto& lane : lanes)
                input.push_back (frame % 5 == 0 ? odd[std::uniform_int_distribution<int> (0, 8) (curves.random)] : curves.input (lane, n));

        auto expected = input;
        shaper->processBuffer (expected.data(), 41, n, I::baseline, L::scan);

        for (const auto& loop : frameLoops())
        {
            auto frames = input;
            shaper->processBuffer (frames.data(), 41, n, loop.instructionSet, loop.restingLookup);

            for (size_t i = 0; i < frames.size(); ++i)
                ASSERT_EQ (bitsOf (frames[i]), bitsOf (expected[i])) << loop.name << ", trial " << trial << ", value " << i << ": " << frames[i] << " vs " << expected[i];
        }

        // The one-lane curve marks a missing neighbour with the largest single-precision values,
        // so it cannot tell a knot at or beyond them from no knot at all.
        if (! withOddX)
        {
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ (bitsOf (expected[i]), bitsOf (wavelith::test::evaluateScalarCurve (lanes[i % 2], n, input[i], symmetric[i % 2])))
                    << "trial " << trial << ", value " << i;
        }
    }
}

TEST (SplineCurve, TheRestingTableFollowsEveryChangeOfKnotsAndFloatingPointMode)
{
    // One shaper through a series of blocks, as a host drives it: the table kept from one block
    // must never serve knots (or a flush-to-zero mode) it was not built for. Each block of the
    // sorted table is checked against the resting scan of the same knots.
    using I = SplineShaper::InstructionSet;
    using L = SplineShaper::RestingLookup;
    RandomCurves curves;
    ScalarKnot lanes[2][SplineShaper::numKnotSlots];

    for (auto& lane : lanes)
        curves.fill (lane, SplineShaper::numKnotSlots);

    // Normal tangents whose products with the knot spacing are not: the segments come out
    // differently when the processor flushes denormals to zero (the knots still rest).
    ScalarKnot tiny[2][SplineShaper::numKnotSlots];

    // Tangent times spacing is about 3.0e-308 * 0.1 = 3.0e-309, below the smallest normal double
    // of about 2.2e-308. Smoothness 1 makes the curve follow the cubic alone, where that product
    // is used.
    for (int s = 0; s < SplineShaper::numKnotSlots; ++s)
        tiny[0][s] = tiny[1][s] = { 0.1 * s, 1.0e-300 * s, 3.0e-308, 1.0 };

    auto shaper = SplineShaper::create();
    const auto load = [&] (const ScalarKnot (&knots)[2][SplineShaper::numKnotSlots])
    {
        for (int s = 0; s < SplineShaper::numKnotSlots; ++s)
            shaper->targets[(size_t) s] = fromLanes (knots[0][s], knots[1][s]);

        shaper->snapToTargets();
    };

    std::vector<double> input;

    for (int frame = 0; frame < 33; ++frame)
        for (const auto& lane : lanes)
            input.push_back (curves.input (lane, SplineShaper::numKnotSlots));

    // Works on a copy, so every step and loop shapes the same input.
    const auto shaped = [&] (int n, L lookup, I instructionSet)
    {
        auto frames = input;
        shaper->processBuffer (frames.data(), 33, n, instructionSet, lookup);
        return frames;
    };

    // Runs the scan first as the reference, then all loops on the same shaper. Its result is
    // returned so that two steps can be compared with each other.
    const auto check = [&] (int n, const char* step)
    {
        const auto expected = shaped (n, L::scan, I::baseline);

        for (const auto& loop : frameLoops())
        {
            const auto frames = shaped (n, loop.restingLookup, loop.instructionSet);
            size_t same = 0;

            // Counts the matching values from the start, so on a failure the count is the index of
            // the first difference.
            while (same < frames.size() && bitsOf (frames[same]) == bitsOf (expected[same]))
                ++same;

            EXPECT_EQ (same, frames.size()) << step << ", " << loop.name << ": the first value that differs";
        }

        return expected;
    };

    load (lanes);
    check (15, "first block");
    check (6, "fewer active knots");
    // Slot 3 is among the six active ones, and only lane 1 changes: a table compared by lane 0
    // alone would look up to date.
    lanes[1][3].y += 0.25;
    load (lanes);
    check (6, "one knot moved in one lane");
    // Bypasses targets and snapToTargets, so nothing but the knot itself tells of the change. The
    // two lanes differ only in the sign of zero.
    shaper->knots[2].x = Double2 (0.0, -0.0);
    check (6, "knots written directly");

    // Spreads the inputs from 0.05 to about 1.33, inside the tiny knots' range of 0 to 1.4, so
    // they fall on segments rather than on the outer tangent lines.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.05 + 1.3 * (double) i / (double) input.size();

    load (tiny);
    const auto precise = check (15, "denormal tangents");

   #if defined (__SSE2__)
    const auto mode = _mm_getcsr();
    // The knots are not loaded again, so the floating-point mode is all that changes between these
    // steps. The mode belongs to the thread and has to be restored before other code runs.
    _mm_setcsr (mode | 0x8040);
    const auto flushed = check (15, "denormal tangents, flushed");
    _mm_setcsr (mode);
    check (15, "denormal tangents, precise again");
    // Guards the test itself: if both modes gave equal results, a table kept from the wrong mode
    // would go unnoticed.
    EXPECT_NE (precise, flushed) << "the knots must tell the two modes apart";

   #endif
}
