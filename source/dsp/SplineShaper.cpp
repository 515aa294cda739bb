#include "dsp/SplineShaper.h"

#include "dsp/SmoothingCoefficients.h"

#include <algorithm>
#include <new>

namespace
{
// The neighbour search starts from the largest finite single-precision values, the range the knot
// parameters come from; a tracker still at its sentinel after the scan found no knot.
constexpr double noKnotBelow = -3.4028234663852886e38;
constexpr double noKnotAbove = 3.4028234663852886e38;

// The smallest normal single-precision value: keeps 1 / dx finite for knots at the same x.
constexpr double smallestInterval = 1.1754943508222875e-38;

/** Reads the knots as they are. */
struct StoredKnots
{
    const SplineKnot* knots;

    SplineKnot operator() (int slot) const noexcept { return knots[slot]; }
};

/** Moves each knot one smoothing step toward its target as the scan reaches it, so that a frame
    passes over the active slots once.
*/
struct GlidingKnots
{
    SplineKnot* current;
    const SplineKnot* targets;
    Double2 alpha;

    SplineKnot operator() (int slot) const noexcept
    {
        auto& knot = current[slot];
        const auto& target = targets[slot];
        knot.x = onePoleStep (knot.x, target.x, alpha);
        knot.y = onePoleStep (knot.y, target.y, alpha);
        knot.tangent = onePoleStep (knot.tangent, target.tangent, alpha);
        knot.smoothness = onePoleStep (knot.smoothness, target.smoothness, alpha);
        return knot;
    }
};

/** The curve through numKnots >= 1 knots at x. Every step is one operation per lane in a fixed
    order, so a one-lane evaluation of the same steps gives the same bits.
*/
template <typename KnotSource>
inline Double2 evaluateCurve (const KnotSource& knotAt, int numKnots, Double2 x, LaneMask symmetric) noexcept
{
    const Double2 u = select (symmetric, abs (x), x);
    const Double2 below (noKnotBelow), above (noKnotAbove);

    // Lower neighbour: the highest knot strictly below u. Upper neighbour: the lowest knot at or
    // above u, so a knot exactly at u is the upper one. Every test is strict against the best so
    // far, which gives ties in x to the lowest slot.
    Double2 xLo = below, yLo, tLo, mLo;
    Double2 xHi = above, yHi, tHi, mHi;

    const auto first = knotAt (0);
    Double2 xMin = first.x, yMin = first.y, tMin = first.tangent;
    Double2 xMax = first.x, yMax = first.y, tMax = first.tangent;

    const auto takeNeighbours = [&] (const SplineKnot& k) noexcept
    {
        const auto isLower = (xLo < k.x) & (k.x < u);
        xLo = select (isLower, k.x, xLo);
        yLo = select (isLower, k.y, yLo);
        tLo = select (isLower, k.tangent, tLo);
        mLo = select (isLower, k.smoothness, mLo);

        const auto isUpper = (u <= k.x) & (k.x < xHi);
        xHi = select (isUpper, k.x, xHi);
        yHi = select (isUpper, k.y, yHi);
        tHi = select (isUpper, k.tangent, tHi);
        mHi = select (isUpper, k.smoothness, mHi);
    };

    takeNeighbours (first);

    for (int slot = 1; slot < numKnots; ++slot)
    {
        const auto k = knotAt (slot);
        takeNeighbours (k);

        const auto isLeftmost = k.x < xMin;
        xMin = select (isLeftmost, k.x, xMin);
        yMin = select (isLeftmost, k.y, yMin);
        tMin = select (isLeftmost, k.tangent, tMin);

        const auto isRightmost = xMax < k.x;
        xMax = select (isRightmost, k.x, xMax);
        yMax = select (isRightmost, k.y, yMax);
        tMax = select (isRightmost, k.tangent, tMax);
    }

    // Between the neighbours. Outside the knots this runs on the sentinels and is discarded below.
    const Double2 one (1.0);
    const auto dx = max (xHi - xLo, Double2 (smallestInterval));
    const auto r = one / dx;
    const auto a = (u - xLo) * r;
    const auto b = one - a;
    const auto dy = yHi - yLo;
    const auto k = dy * r;
    const auto line = (yLo - k * xLo) + k * u;
    const auto hermite = (b * yLo + a * yHi) + (a * b) * (a * (dy - tHi * dx) + b * (tLo * dx - dy));
    const auto m = mHi + b * (mLo - mHi);
    auto y = line + m * (hermite - line);

    // Beyond the outermost knots, their tangent lines; the right one wins when both apply.
    y = select (xLo == below, yMin + (u - xMin) * tMin, y);
    y = select (xHi == above, yMax + (u - xMax) * tMax, y);

    // Odd symmetry: flip the sign of f(|x|) for a negative x (-0.0 included).
    return y ^ (signOf (x) & symmetric);
}

int clampActiveCount (int numActiveKnots) noexcept
{
    return std::clamp (numActiveKnots, 0, SplineShaper::numKnotSlots);
}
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
    return evaluateCurve (gliding, n, x, symmetryFlags != Double2());
}

void SplineShaper::processBuffer (double* interleaved, std::uint32_t numFrames, int numActiveKnots) noexcept
{
    const auto n = clampActiveCount (numActiveKnots);

    if (n == 0 || interleaved == nullptr)
        return;

    // The loop works on a copy that lives on the stack: the compiler then knows that storing an
    // output sample cannot change a knot, and keeps the knot traffic in the first cache lines.
    struct alignas (64) WorkingCopy
    {
        std::array<SplineKnot, numKnotSlots> knots;
        std::array<SplineKnot, numKnotSlots> targets;
    };

    WorkingCopy work { knots, targets };
    const auto symmetric = symmetryFlags != Double2();
    const GlidingKnots gliding { work.knots.data(), work.targets.data(), smoothingCoefficient };

    for (std::uint32_t frame = 0; frame < numFrames; ++frame)
    {
        auto* sample = interleaved + 2 * (std::size_t) frame;
        evaluateCurve (gliding, n, Double2::load (sample), symmetric).store (sample);
    }

    std::copy (work.knots.begin(), work.knots.begin() + n, knots.begin());
}

Double2 SplineShaper::evaluate (const SplineKnot* knotsToUse, int numKnots, Double2 x, Double2 symmetry) noexcept
{
    if (numKnots < 1 || knotsToUse == nullptr)
        return x;

    return evaluateCurve (StoredKnots { knotsToUse }, numKnots, x, symmetry != Double2());
}
