#include "dsp/SplineShaper.h"

#include "dsp/SmoothingCoefficients.h"
#include "dsp/TwoFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

namespace wavelith
{
namespace
{
// The neighbour search starts from the largest finite single-precision values, the range the knot
// parameters come from; a tracker still at its sentinel after the scan found no knot.
constexpr double noKnotBelow = -3.4028234663852886e38;
constexpr double noKnotAbove = 3.4028234663852886e38;

// The smallest normal single-precision value: keeps 1 / dx finite for knots at the same x.
constexpr double smallestInterval = 1.1754943508222875e-38;

//==============================================================================
/** The knot at a byte offset from the start of a knot array (the scan tracks slots that way). */
inline const SplineKnot& knotAtOffset (const SplineKnot* knots, double offset) noexcept
{
    return *reinterpret_cast<const SplineKnot*> (reinterpret_cast<const char*> (knots) + (std::ptrdiff_t) offset);
}

/** y, tangent and smoothness of the knots at the given slot offsets, lane by lane. */
inline void fetchFields (const SplineKnot* knots, Double2 offsets, Double2& y, Double2& tangent, Double2& smoothness) noexcept
{
    const auto& lane0 = knotAtOffset (knots, offsets[0]);
    const auto& lane1 = knotAtOffset (knots, offsets[1]);
    y = combineLanes (lane0.y, lane1.y);
    tangent = combineLanes (lane0.tangent, lane1.tangent);
    smoothness = combineLanes (lane0.smoothness, lane1.smoothness);
}

/** The fields of two consecutive frames, the first frame's from `first`, the second's from `second`. */
template <typename V>
inline void fetchFramePair (const SplineKnot* first, const SplineKnot* second, V offsets, V& y, V& tangent, V& smoothness) noexcept
{
    Double2 y0, t0, m0, y1, t1, m1;
    fetchFields (first, offsets.frame (0), y0, t0, m0);
    fetchFields (second, offsets.frame (1), y1, t1, m1);
    y = V (y0, y1);
    tangent = V (t0, t1);
    smoothness = V (m0, m1);
}

/** One smoothing step of every field of a knot toward its target. */
inline void glide (SplineKnot& knot, const SplineKnot& target, Double2 alpha) noexcept
{
    knot.x = onePoleStep (knot.x, target.x, alpha);
    knot.y = onePoleStep (knot.y, target.y, alpha);
    knot.tangent = onePoleStep (knot.tangent, target.tangent, alpha);
    knot.smoothness = onePoleStep (knot.smoothness, target.smoothness, alpha);
}

//==============================================================================
// Where the evaluation gets its knots from, for one value of V (one frame for Double2, two for
// the TwoFrames types): x (s) hands out the x of slot s, and once the scan is over fetch() reads
// the other fields of the chosen slots.

/** The knots as they are. */
struct StoredKnots
{
    const SplineKnot* knots;

    Double2 x (int slot) const noexcept { return knots[slot].x; }

    void fetch (Double2 offsets, Double2& y, Double2& tangent, Double2& smoothness) const noexcept
    {
        fetchFields (knots, offsets, y, tangent, smoothness);
    }
};

/** Each knot takes its smoothing step as the scan reaches it, so a frame passes over the active
    slots once.
*/
struct GlidingKnots
{
    SplineKnot* knots;
    const SplineKnot* targets;
    Double2 alpha;

    Double2 x (int slot) const noexcept
    {
        glide (knots[slot], targets[slot], alpha);
        return knots[slot].x;
    }

    void fetch (Double2 offsets, Double2& y, Double2& tangent, Double2& smoothness) const noexcept
    {
        fetchFields (knots, offsets, y, tangent, smoothness);
    }
};

/** Two consecutive frames: each knot takes two smoothing steps, and its values after the first
    step are kept aside for the first frame.
*/
template <typename V>
struct GlidingKnotPairs
{
    SplineKnot* knots;
    SplineKnot* firstFrameKnots;
    const SplineKnot* targets;
    Double2 alpha;

    V x (int slot) const noexcept
    {
        auto& knot = knots[slot];
        glide (knot, targets[slot], alpha);
        firstFrameKnots[slot] = knot;
        const auto firstX = knot.x;
        glide (knot, targets[slot], alpha);
        return V (firstX, knot.x);
    }

    void fetch (V offsets, V& y, V& tangent, V& smoothness) const noexcept
    {
        fetchFramePair (firstFrameKnots, knots, offsets, y, tangent, smoothness);
    }
};

/** Two consecutive frames on knots that do not move. */
template <typename V>
struct StoredKnotPairs
{
    const SplineKnot* knots;

    V x (int slot) const noexcept { return V (knots[slot].x, knots[slot].x); }

    void fetch (V offsets, V& y, V& tangent, V& smoothness) const noexcept
    {
        fetchFramePair (knots, knots, offsets, y, tangent, smoothness);
    }
};

//==============================================================================
/** The two knots around a lookup input, per lane; a side without a knot holds the scan's
    sentinel x (and slot 0's other fields).
*/
template <typename V>
struct Neighbours
{
    V xLo, yLo, tLo, mLo, xHi, yHi, tHi, mHi;
};

/** What the curve needs of the two knots around u, with everything that does not depend on u
    already worked out: the segment between two resting knots is computed once and serves every
    frame that falls into it. Between the knots a = (u - x0) * r runs from 0 to 1.
*/
template <typename V>
struct Segment
{
    V x0, r, c, slope, yLo, yHi, p, q, mHi, dm;
};

/** The segment between two neighbours. Every arithmetic step is one operation per lane in a fixed
    order, so a one-lane evaluation of the same steps gives the same bits whatever V is.
*/
template <typename V>
inline Segment<V> segmentBetween (const Neighbours<V>& k) noexcept
{
    const auto dx = max (k.xHi - k.xLo, V (smallestInterval));
    const auto r = V (1.0) / dx;
    const auto dy = k.yHi - k.yLo;
    const auto slope = dy * r;
    return { k.xLo, r, k.yLo - slope * k.xLo, slope, k.yLo, k.yHi, dy - k.tHi * dx, k.tLo * dx - dy, k.mHi, k.mLo - k.mHi };
}

/** The curve at u between a segment's knots: the straight line blended with the cubic that has
    the knots' tangents, by their smoothness. Also gives a = (u - x0) * r.
*/
template <typename V>
inline V curveBetween (const Segment<V>& s, V u, V& a) noexcept
{
    a = (u - s.x0) * s.r;
    const auto b = V (1.0) - a;
    const auto line = s.c + s.slope * u;
    const auto hermite = (b * s.yLo + a * s.yHi) + (a * b) * (a * s.p + b * s.q);
    const auto m = s.mHi + b * s.dm;
    return line + m * (hermite - line);
}

/** The curve through numKnots >= 1 knots at x, for every lane of V, found by a scan of every knot. */
template <typename V, typename KnotSource>
inline V evaluateCurve (const KnotSource& source, int numKnots, V x, V symmetricSign) noexcept
{
    const V knotSize ((double) sizeof (SplineKnot));

    // A symmetric lane looks the curve up at |x| and flips the result's sign for a negative x
    // (-0.0 included), so f(-x) = -f(x): both are the sign bit of x, where symmetricSign has it.
    const auto flip = x & symmetricSign;
    const auto u = x ^ flip;

    // Lower neighbour: the highest knot strictly below u. Upper neighbour: the lowest knot at or
    // above u, so a knot exactly at u is the upper one. Each test is strict against the best so
    // far, which gives ties in x to the lowest slot. Only x and the slot go through the scan (the
    // slot as its byte offset, ready for addressing); the other fields are fetched afterwards.
    Neighbours<V> k;
    k.xLo = V (noKnotBelow);
    k.xHi = V (noKnotAbove);
    V slotLo, slotHi, slot;

    for (int s = 0; s < numKnots; ++s)
    {
        const auto kx = source.x (s);

        // "At or above u" is "not below u": for a NaN u that takes an upper neighbour where
        // u <= x would not, but every result then is u's NaN all the same.
        const auto isBelow = kx < u;
        const auto isLower = isBelow & (k.xLo < kx);
        const auto isUpper = andNot (isBelow, kx < k.xHi);
        k.xLo = select (isLower, kx, k.xLo);
        slotLo = select (isLower, slot, slotLo);
        k.xHi = select (isUpper, kx, k.xHi);
        slotHi = select (isUpper, slot, slotHi);
        slot = slot + knotSize;
    }

    source.fetch (slotLo, k.yLo, k.tLo, k.mLo);
    source.fetch (slotHi, k.yHi, k.tHi, k.mHi);

    // Outside the knots the segment runs on a sentinel and is discarded for the outer knots'
    // tangent lines; the right one wins when both apply. With no knot below u every knot is at
    // or above it, so the upper neighbour is the leftmost knot (the lowest slot among equal x,
    // as the scan resolves ties); likewise the lower neighbour is the rightmost knot when there
    // is none at or above u.
    V a;
    auto y = curveBetween (segmentBetween (k), u, a);
    y = select (k.xLo == V (noKnotBelow), k.yHi + (u - k.xHi) * k.tHi, y);
    y = select (k.xHi == V (noKnotAbove), k.yLo + (u - k.xLo) * k.tLo, y);
    return y ^ flip;
}

int clampActiveCount (int numActiveKnots) noexcept
{
    return std::clamp (numActiveKnots, 0, SplineShaper::numKnotSlots);
}

/** -0.0 in the lanes whose flag is not 0.0, +0.0 in the others. */
Double2 symmetricSignOf (Double2 symmetryFlags) noexcept
{
    return Double2 (-0.0) & (symmetryFlags != Double2());
}

//==============================================================================
/** The state of one processBuffer call. It lives on the stack, so the compiler knows that
    storing an output sample cannot change a knot.
*/
struct alignas (64) BlockState
{
    std::array<SplineKnot, SplineShaper::numKnotSlots> knots;
    std::array<SplineKnot, SplineShaper::numKnotSlots> targets;
    std::array<SplineKnot, SplineShaper::numKnotSlots> firstFrameKnots;
    Double2 alpha;
};

/** True when one smoothing step leaves every active knot exactly as it is. The step is then the
    identity for the whole block, so the block can skip it and still give the same bits: once a
    glide has run its course (a few dozen time constants), the knots rest at such a point until a
    parameter moves.
*/
bool knotsAreSettled (const SplineKnot* knots, const SplineKnot* targets, Double2 alpha, int numKnots) noexcept
{
    for (int s = 0; s < numKnots; ++s)
    {
        auto stepped = knots[s];
        glide (stepped, targets[s], alpha);

        if (std::memcmp (&stepped, &knots[s], sizeof (SplineKnot)) != 0)
            return false;
    }

    return true;
}

//==============================================================================
static_assert (SplineShaperTable::maxKnots == SplineShaper::numKnotSlots);
static_assert (sizeof (SplineShaperTable::Row) == 10 * sizeof (double));

/** The bits of the floating-point control state that change what arithmetic gives: rounding,
    flush-to-zero and denormals-are-zero (the sticky exception flags left out).
*/
std::uint32_t floatingPointMode() noexcept
{
   #if WAVELITH_DOUBLE2_SSE2
    return _mm_getcsr() & ~0x3fu;
   #else
    return 0;
   #endif
}

/** One knot in one lane. */
struct SortedRow
{
    double x, y, tangent, smoothness;
};

/** Fills the table from the first numKnots >= 1 knots, or returns false when some knot's x is not
    strictly between the sentinels: such a knot could never be one of the neighbours the scan
    picks (or is not a number), which a table of ranks does not express.
*/
bool sortKnots (const SplineKnot* knots, int numKnots, SplineShaperTable& table) noexcept
{
    int numRows[2];

    for (int lane = 0; lane < 2; ++lane)
    {
        // Slots by x; the insertion moves only past strictly greater x, so equal x (+0.0 and -0.0
        // too) keep their slot order, and the first of each run of equal x is its lowest slot.
        int order[SplineShaper::numKnotSlots];

        for (int s = 0; s < numKnots; ++s)
        {
            const auto x = knots[s].x[lane];

            if (! (noKnotBelow < x && x < noKnotAbove))
                return false;

            int i = s;

            for (; i > 0 && x < knots[order[i - 1]].x[lane]; --i)
                order[i] = order[i - 1];

            order[i] = s;
        }

        // One row per distinct x between two rows that stand for "no knot": the scan's sentinel x
        // with slot 0's other fields, which is what the scan fetches then.
        SortedRow rows[SplineShaper::numKnotSlots + 2];
        const auto rowOf = [lane] (double x, const SplineKnot& knot) { return SortedRow { x, knot.y[lane], knot.tangent[lane], knot.smoothness[lane] }; };

        int last = 0;
        rows[0] = rowOf (noKnotBelow, knots[0]);

        for (int i = 0; i < numKnots; ++i)
        {
            const auto& knot = knots[order[i]];

            if (last == 0 || knot.x[lane] != rows[last].x)
                rows[++last] = rowOf (knot.x[lane], knot);
        }

        rows[last + 1] = rowOf (noKnotAbove, knots[0]);
        numRows[lane] = last;

        // Segment c lies between rows c and c + 1, worked out by the scan's own steps. The outer
        // ones are the outer knots' tangent lines, c + (u - x0) * r with that knot's y, x and
        // tangent: the scan's y + (u - x) * tangent, with the rest of the row unused.
        for (int c = 0; c <= last; ++c)
        {
            const auto& lo = rows[c];
            const auto& hi = rows[c + 1];
            auto& row = table.segments[lane][c];

            if (c == 0 || c == last)
            {
                const auto& outer = c == 0 ? hi : lo;
                row = { outer.x, outer.tangent, outer.y, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
                continue;
            }

            const Neighbours<Double2> k { Double2 (lo.x), Double2 (lo.y), Double2 (lo.tangent), Double2 (lo.smoothness),
                                          Double2 (hi.x), Double2 (hi.y), Double2 (hi.tangent), Double2 (hi.smoothness) };
            const auto segment = segmentBetween (k);
            row = { segment.x0[0], segment.r[0], segment.c[0], segment.slope[0], segment.yLo[0],
                    segment.yHi[0], segment.p[0], segment.q[0], segment.mHi[0], segment.dm[0] };
        }

        for (int r = 0; r < SplineShaperTable::maxThresholds; ++r)
            table.thresholds[r][lane] = table.thresholds[r][lane + 2] = r < last ? rows[r + 1].x : std::numeric_limits<double>::infinity();

        table.firstX[lane] = table.firstX[lane + 2] = rows[1].x;
        table.lastX[lane] = table.lastX[lane + 2] = rows[last].x;
    }

    // Whole groups of four, so that the count runs four thresholds per pass.
    table.numThresholds = (std::max (numRows[0], numRows[1]) + 3) & ~3;
    return true;
}

/** The table for the first numKnots >= 1 knots, built again only when they (or the floating-point
    mode) differ from what it was last built from; false where it cannot serve them.
*/
bool prepareTable (const SplineKnot* knots, int numKnots, SplineShaperTable& table) noexcept
{
    const auto mode = floatingPointMode();
    const auto size = (std::size_t) numKnots * sizeof (SplineKnot);

    if (numKnots == table.numBuiltFrom && mode == table.builtInMode && std::memcmp (knots, table.builtFrom.data(), size) == 0)
        return table.isUsable;

    std::memcpy (table.builtFrom.data(), knots, size);
    table.numBuiltFrom = numKnots;
    table.builtInMode = mode;
    table.isUsable = sortKnots (knots, numKnots, table);
    return table.isUsable;
}

/** The segments for every lane of V at the given ranks (frame-major, lane 0 first). A row's fields
    are fetched two at a time, both lanes' pairs of a frame side by side and then one field per
    vector.
*/
template <typename V>
inline Segment<V> fetchSegments (const SplineShaperTable& table, const std::int64_t* ranks) noexcept
{
    const double* lane0[] { &table.segments[0][ranks[0]].x0, &table.segments[0][ranks[V::numFrames == 1 ? 0 : 2]].x0 };
    const double* lane1[] { &table.segments[1][ranks[1]].x0, &table.segments[1][ranks[V::numFrames == 1 ? 1 : 3]].x0 };

    const auto pairs = [&] (int field, V& first, V& second)
    {
        V ofLane0, ofLane1;

        if constexpr (V::numFrames == 1)
        {
            ofLane0 = Double2::load (lane0[0] + field);
            ofLane1 = Double2::load (lane1[0] + field);
        }
        else
        {
            ofLane0 = V (Double2::load (lane0[0] + field), Double2::load (lane0[1] + field));
            ofLane1 = V (Double2::load (lane1[0] + field), Double2::load (lane1[1] + field));
        }

        first = firstLanes (ofLane0, ofLane1);
        second = secondLanes (ofLane0, ofLane1);
    };

    Segment<V> s;
    pairs (0, s.x0, s.r);
    pairs (2, s.c, s.slope);
    pairs (4, s.yLo, s.yHi);
    pairs (6, s.p, s.q);
    pairs (8, s.mHi, s.dm);
    return s;
}

/** The curve at x for every lane of V, its segment looked up in a table of resting knots. The
    segment is the one the scan finds, bit for bit, and the same steps follow.
*/
template <typename V>
inline V evaluateSorted (const SplineShaperTable& table, V x, V symmetricSign) noexcept
{
    const auto flip = x & symmetricSign;
    const auto u = x ^ flip;

    // The rank of u is the number of thresholds strictly below it, as the scan's lower neighbour
    // is (u > x is x < u); a NaN u is below nothing and so, as in the scan, lies on the leftmost
    // knot's tangent line.
    typename V::Count rank;

    for (int r = 0; r < table.numThresholds; r += 4)
    {
        rank = rank + (u > V::load (table.thresholds[r]));
        rank = rank + (u > V::load (table.thresholds[r + 1]));
        rank = rank + (u > V::load (table.thresholds[r + 2]));
        rank = rank + (u > V::load (table.thresholds[r + 3]));
    }

    std::int64_t ranks[2 * V::numFrames];
    rank.store (ranks);
    const auto segment = fetchSegments<V> (table, ranks);
    V a;
    const auto between = curveBetween (segment, u, a);
    const auto isBetween = andNot (u > V::load (table.lastX), u > V::load (table.firstX));
    return select (isBetween, between, segment.c + a) ^ flip;
}

/** The frame loop of processBuffer: two frames per pass as V, then a last odd one. The
    evaluations are given a frame value (V or Double2) and return its shaped value.
*/
template <typename V, typename EvaluatePair, typename EvaluateFrame>
inline void shapeFrames (EvaluatePair&& evaluatePair, EvaluateFrame&& evaluateFrame, double* interleaved, std::uint32_t numFrames) noexcept
{
    std::uint32_t frame = 0;

    for (; frame + 1 < numFrames; frame += 2)
    {
        auto* samples = interleaved + 2 * (std::size_t) frame;
        evaluatePair (V::load (samples)).store (samples);
    }

    if (frame < numFrames)
    {
        auto* sample = interleaved + 2 * (std::size_t) frame;
        evaluateFrame (Double2::load (sample)).store (sample);
    }
}

/** How a block finds its neighbours: in the sorted table, by a scan of resting knots, or by the
    scan that moves every knot along.
*/
enum class BlockLookup { sortedTable, restingScan, gliding };

/** The frame loop for one lookup. The scans run on the block's copy of the knots; the sorted
    table needs no copy (`state` is null then).
*/
template <typename V>
inline void shapeBlock (BlockState* state, const SplineShaperTable& table, BlockLookup lookup, Double2 sign,
                        double* interleaved, std::uint32_t numFrames, int numKnots) noexcept
{
    const V pairSign (sign, sign);

    if (lookup == BlockLookup::sortedTable || state == nullptr)
    {
        shapeFrames<V> ([&] (V x) { return evaluateSorted (table, x, pairSign); },
                        [&] (Double2 x) { return evaluateSorted (table, x, sign); },
                        interleaved, numFrames);
    }
    else if (lookup == BlockLookup::restingScan)
    {
        const StoredKnotPairs<V> pairs { state->knots.data() };
        const StoredKnots single { state->knots.data() };
        shapeFrames<V> ([&] (V x) { return evaluateCurve (pairs, numKnots, x, pairSign); },
                        [&] (Double2 x) { return evaluateCurve (single, numKnots, x, sign); },
                        interleaved, numFrames);
    }
    else
    {
        const GlidingKnotPairs<V> pairs { state->knots.data(), state->firstFrameKnots.data(), state->targets.data(), state->alpha };
        const GlidingKnots single { state->knots.data(), state->targets.data(), state->alpha };
        shapeFrames<V> ([&] (V x) { return evaluateCurve (pairs, numKnots, x, pairSign); },
                        [&] (Double2 x) { return evaluateCurve (single, numKnots, x, sign); },
                        interleaved, numFrames);
    }
}

// Where GCC or Clang can compile a kernel for a later instruction set, the frame loop exists twice:
// for the SSE2 baseline and for AVX2 (both frames of a pair in one register, one-instruction
// blends), chosen by what the processor supports. Both run the very same operations, so they give
// the same bits. The kernels are flattened: everything they call is compiled into them for their
// own target.
#if WAVELITH_HAS_TWO_FRAMES_AVX2
__attribute__ ((flatten)) void shapeBlockBaseline (BlockState* state, const SplineShaperTable& table, BlockLookup lookup, Double2 sign,
                                                   double* interleaved, std::uint32_t numFrames, int numKnots) noexcept
{
    shapeBlock<TwoFrames> (state, table, lookup, sign, interleaved, numFrames, numKnots);
}

__attribute__ ((flatten, target ("avx2"))) void shapeBlockAvx2 (BlockState* state, const SplineShaperTable& table, BlockLookup lookup, Double2 sign,
                                                                double* interleaved, std::uint32_t numFrames, int numKnots) noexcept
{
    shapeBlock<TwoFramesAvx2> (state, table, lookup, sign, interleaved, numFrames, numKnots);
}

// Decided while the library loads, so the audio thread never waits for a first-use guard.
const bool processorHasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#else
void shapeBlockBaseline (BlockState* state, const SplineShaperTable& table, BlockLookup lookup, Double2 sign,
                         double* interleaved, std::uint32_t numFrames, int numKnots) noexcept
{
    shapeBlock<TwoFrames> (state, table, lookup, sign, interleaved, numFrames, numKnots);
}

constexpr bool processorHasAvx2 = false;
#endif
} // namespace

//==============================================================================
std::unique_ptr<SplineShaper> SplineShaper::create()
{
    // alignas on the class makes new use the aligned allocation functions.
    return std::make_unique<SplineShaper>();
}

void SplineShaper::setTargets (const SplineKnot* newTargets, int numKnots, int numFixed, bool snap) noexcept
{
    const auto n = (size_t) std::clamp (numKnots, 0, numKnotSlots);
    std::copy_n (newTargets, n, targets.begin());
    std::copy_n (newTargets, std::min ((size_t) std::max (numFixed, 0), n), knots.begin());

    if (snap)
        snapToTargets();
}

void SplineShaper::snapToTargets() noexcept
{
    knots = targets;
}

Double2 SplineShaper::processFrame (Double2 x, int numActiveKnots) noexcept
{
    const auto n = clampActiveCount (numActiveKnots);

    if (n == 0)
        return x;

    const GlidingKnots gliding { knots.data(), targets.data(), smoothingCoefficient };
    return evaluateCurve (gliding, n, x, symmetricSignOf (symmetryFlags));
}

bool SplineShaper::supports (InstructionSet instructionSet) noexcept
{
    return instructionSet == InstructionSet::baseline || processorHasAvx2;
}

void SplineShaper::processBuffer (double* interleaved, std::uint32_t numFrames, int numActiveKnots) noexcept
{
    processBuffer (interleaved, numFrames, numActiveKnots,
                   processorHasAvx2 ? InstructionSet::avx2 : InstructionSet::baseline, RestingLookup::sortedTable);
}

void SplineShaper::processBuffer (double* interleaved, std::uint32_t numFrames, int numActiveKnots,
                                  [[maybe_unused]] InstructionSet instructionSet, RestingLookup restingLookup) noexcept
{
    const auto n = clampActiveCount (numActiveKnots);

    if (n == 0 || interleaved == nullptr)
        return;

    const auto sign = symmetricSignOf (symmetryFlags);
    auto lookup = BlockLookup::gliding;

    if (knotsAreSettled (knots.data(), targets.data(), smoothingCoefficient, n))
        lookup = restingLookup == RestingLookup::sortedTable && prepareTable (knots.data(), n, restingTable)
                   ? BlockLookup::sortedTable
                   : BlockLookup::restingScan;

    const auto runKernel = [&] (BlockState* state)
    {
       #if WAVELITH_HAS_TWO_FRAMES_AVX2
        if (instructionSet == InstructionSet::avx2 && processorHasAvx2)
            shapeBlockAvx2 (state, restingTable, lookup, sign, interleaved, numFrames, n);
        else
       #endif
            shapeBlockBaseline (state, restingTable, lookup, sign, interleaved, numFrames, n);
    };

    // The table needs no copy of the knots, and resting knots need no copying back.
    if (lookup == BlockLookup::sortedTable)
    {
        runKernel (nullptr);
        return;
    }

    BlockState state { knots, targets, {}, smoothingCoefficient };
    runKernel (&state);

    if (lookup == BlockLookup::gliding)
        std::copy (state.knots.begin(), state.knots.begin() + n, knots.begin());
}

Double2 SplineShaper::evaluate (const SplineKnot* knotsToUse, int numKnots, Double2 x, Double2 symmetry) noexcept
{
    if (numKnots < 1 || knotsToUse == nullptr)
        return x;

    return evaluateCurve (StoredKnots { knotsToUse }, numKnots, x, symmetricSignOf (symmetry));
}

} // namespace wavelith
