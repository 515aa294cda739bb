#include "dsp/SplineShaper.h"

#include "dsp/SmoothingCoefficients.h"
#include "dsp/TwoFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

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
/** The curve through numKnots >= 1 knots at x, for every lane of V. Every arithmetic step is one
    operation per lane in a fixed order, so a one-lane evaluation of the same steps gives the
    same bits whatever V is.
*/
template <typename V, typename KnotSource>
inline V evaluateCurve (const KnotSource& source, int numKnots, V x, V symmetricSign) noexcept
{
    const V below (noKnotBelow), above (noKnotAbove), one (1.0), knotSize ((double) sizeof (SplineKnot));

    // A symmetric lane looks the curve up at |x| and flips the result's sign for a negative x
    // (-0.0 included), so f(-x) = -f(x): both are the sign bit of x, where symmetricSign has it.
    const auto flip = x & symmetricSign;
    const auto u = x ^ flip;

    // Lower neighbour: the highest knot strictly below u. Upper neighbour: the lowest knot at or
    // above u, so a knot exactly at u is the upper one. Each test is strict against the best so
    // far, which gives ties in x to the lowest slot. Only x and the slot go through the scan (the
    // slot as its byte offset, ready for addressing); the other fields are fetched afterwards.
    V xLo = below, xHi = above, slotLo, slotHi, slot;

    for (int s = 0; s < numKnots; ++s)
    {
        const auto kx = source.x (s);

        // "At or above u" is "not below u": for a NaN u that takes an upper neighbour where
        // u <= x would not, but every result then is u's NaN all the same.
        const auto isBelow = kx < u;
        const auto isLower = isBelow & (xLo < kx);
        const auto isUpper = andNot (isBelow, kx < xHi);
        xLo = select (isLower, kx, xLo);
        slotLo = select (isLower, slot, slotLo);
        xHi = select (isUpper, kx, xHi);
        slotHi = select (isUpper, slot, slotHi);
        slot = slot + knotSize;
    }

    V yLo, tLo, mLo, yHi, tHi, mHi;
    source.fetch (slotLo, yLo, tLo, mLo);
    source.fetch (slotHi, yHi, tHi, mHi);

    // Between the neighbours. Outside the knots this runs on a sentinel and is discarded.
    const auto dx = max (xHi - xLo, V (smallestInterval));
    const auto r = one / dx;
    const auto a = (u - xLo) * r;
    const auto b = one - a;
    const auto dy = yHi - yLo;
    const auto k = dy * r;
    const auto line = (yLo - k * xLo) + k * u;
    const auto hermite = (b * yLo + a * yHi) + (a * b) * (a * (dy - tHi * dx) + b * (tLo * dx - dy));
    const auto m = mHi + b * (mLo - mHi);
    auto y = line + m * (hermite - line);

    // Beyond the outermost knots, their tangent lines; the right one wins when both apply. With
    // no knot below u every knot is at or above it, so the upper neighbour is the leftmost knot
    // (the lowest slot among equal x, as the scan resolves ties); likewise the lower neighbour is
    // the rightmost knot when there is none at or above u.
    y = select (xLo == below, yHi + (u - xHi) * tHi, y);
    y = select (xHi == above, yLo + (u - xLo) * tLo, y);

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
    Double2 symmetricSign;
};

/** True when one smoothing step leaves every active knot exactly as it is. The step is then the
    identity for the whole block, so the block can skip it and still give the same bits: once a
    glide has run its course (a few dozen time constants), the knots rest at such a point until a
    parameter moves.
*/
bool knotsAreSettled (const BlockState& state, int numKnots) noexcept
{
    for (int s = 0; s < numKnots; ++s)
    {
        auto stepped = state.knots[(size_t) s];
        glide (stepped, state.targets[(size_t) s], state.alpha);

        if (std::memcmp (&stepped, &state.knots[(size_t) s], sizeof (SplineKnot)) != 0)
            return false;
    }

    return true;
}

/** The frame loop of processBuffer: two frames per pass as V, then a last odd one. */
template <typename V, typename PairSource, typename FrameSource>
inline void shapeFrames (const PairSource& pairs, const FrameSource& single, Double2 symmetricSign,
                         double* interleaved, std::uint32_t numFrames, int numKnots) noexcept
{
    const V pairSign (symmetricSign, symmetricSign);
    std::uint32_t frame = 0;

    for (; frame + 1 < numFrames; frame += 2)
    {
        auto* samples = interleaved + 2 * (std::size_t) frame;
        const auto y = evaluateCurve (pairs, numKnots, V (Double2::load (samples), Double2::load (samples + 2)), pairSign);
        y.frame (0).store (samples);
        y.frame (1).store (samples + 2);
    }

    if (frame < numFrames)
    {
        auto* sample = interleaved + 2 * (std::size_t) frame;
        evaluateCurve (single, numKnots, Double2::load (sample), symmetricSign).store (sample);
    }
}

template <typename V>
inline void shapeBlock (BlockState& state, bool settled, double* interleaved, std::uint32_t numFrames, int numKnots) noexcept
{
    if (settled)
    {
        shapeFrames<V> (StoredKnotPairs<V> { state.knots.data() }, StoredKnots { state.knots.data() },
                        state.symmetricSign, interleaved, numFrames, numKnots);
    }
    else
    {
        shapeFrames<V> (GlidingKnotPairs<V> { state.knots.data(), state.firstFrameKnots.data(), state.targets.data(), state.alpha },
                        GlidingKnots { state.knots.data(), state.targets.data(), state.alpha },
                        state.symmetricSign, interleaved, numFrames, numKnots);
    }
}

// Where GCC or Clang can compile a kernel for a later instruction set, the frame loop exists twice:
// for the SSE2 baseline and for AVX2 (both frames of a pair in one register, one-instruction
// blends), chosen by what the processor supports. Both run the very same operations, so they give
// the same bits. The kernels are flattened: everything they call is compiled into them for their
// own target.
#if WAVELITH_HAS_TWO_FRAMES_AVX2
__attribute__ ((flatten)) void shapeBlockBaseline (BlockState& state, bool settled, double* interleaved, std::uint32_t numFrames, int numKnots) noexcept
{
    shapeBlock<TwoFrames> (state, settled, interleaved, numFrames, numKnots);
}

__attribute__ ((flatten, target ("avx2"))) void shapeBlockAvx2 (BlockState& state, bool settled, double* interleaved, std::uint32_t numFrames, int numKnots) noexcept
{
    shapeBlock<TwoFramesAvx2> (state, settled, interleaved, numFrames, numKnots);
}

// Decided while the library loads, so the audio thread never waits for a first-use guard.
const bool useAvx2Kernel = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#endif
} // namespace

//==============================================================================
std::unique_ptr<SplineShaper> SplineShaper::create()
{
    // alignas on the class makes new use the aligned allocation functions.
    return std::make_unique<SplineShaper>();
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

void SplineShaper::processBuffer (double* interleaved, std::uint32_t numFrames, int numActiveKnots) noexcept
{
    const auto n = clampActiveCount (numActiveKnots);

    if (n == 0 || interleaved == nullptr)
        return;

    BlockState state { knots, targets, {}, smoothingCoefficient, symmetricSignOf (symmetryFlags) };
    const auto settled = knotsAreSettled (state, n);

   #if WAVELITH_HAS_TWO_FRAMES_AVX2
    if (useAvx2Kernel)
        shapeBlockAvx2 (state, settled, interleaved, numFrames, n);
    else
        shapeBlockBaseline (state, settled, interleaved, numFrames, n);
   #else
    shapeBlock<TwoFrames> (state, settled, interleaved, numFrames, n);
   #endif

    std::copy (state.knots.begin(), state.knots.begin() + n, knots.begin());
}

Double2 SplineShaper::evaluate (const SplineKnot* knotsToUse, int numKnots, Double2 x, Double2 symmetry) noexcept
{
    if (numKnots < 1 || knotsToUse == nullptr)
        return x;

    return evaluateCurve (StoredKnots { knotsToUse }, numKnots, x, symmetricSignOf (symmetry));
}
