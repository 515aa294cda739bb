#pragma once

#include "dsp/SplineKnot.h"

#include <array>
#include <cstdint>

namespace wavelith
{
//==============================================================================
/**
    The shaper's resting knots sorted by x, in the form its frame loop looks frames up in: per
    lane, the thresholds a frame's rank is counted against and, for every rank, the segment of the
    curve with all that does not depend on the frame worked out.

    A lane has one threshold per distinct x (the knot the scan's tie rule picks, the lowest slot),
    so a frame with c thresholds below it lies on segment c: segment 0 is the leftmost knot's
    tangent line, the last one the rightmost knot's, and those between join neighbouring knots.

    SplineShaper keeps one and builds it again only when the knots it was built from (or the
    processor's floating-point mode, which the segments' arithmetic depends on) change, so a host
    calling with small blocks pays for the sort once per change of curve, not once per block.
*/
struct alignas (64) SplineShaperTable
{
    static constexpr int maxKnots = 15;
    static constexpr int maxThresholds = 16;

    /** The fields of one segment in one lane, in the order the frame loop fetches them in pairs. */
    struct Row
    {
        double x0, r, c, slope, yLo, yHi, p, q, mHi, dm;
    };

    /** Per threshold the x of lane 0 and lane 1, twice (once per frame of a pair), in groups of
        four; +inf past a lane's last one, which nothing is below.
    */
    alignas (32) double thresholds[maxThresholds][4];

    /** Per lane, twice like a threshold, the lowest and the highest x: a frame lies between the
        knots when it is above the first and not above the last.
    */
    alignas (32) double firstX[4];
    alignas (32) double lastX[4];

    /** The thresholds the count runs over: whole groups of four. */
    int numThresholds = 0;

    /** Per lane, segment c for a frame with c thresholds below it. */
    Row segments[2][maxKnots + 1];

    /** What the table was built from; numBuiltFrom = 0 while nothing is built. */
    std::array<SplineKnot, maxKnots> builtFrom {};
    int numBuiltFrom = 0;
    std::uint32_t builtInMode = 0;

    /** False when the knots it was built from have an x the table cannot rank (see
        SplineShaper::processBuffer), so the scan runs instead.
    */
    bool isUsable = false;
};

} // namespace wavelith
