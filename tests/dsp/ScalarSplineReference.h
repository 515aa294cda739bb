#pragma once

// The transfer curve for one channel on plain doubles, written from the curve's formulas without
// any of the shaper's code: the tests compare the two-lane shaper against it bit for bit, and the
// benchmark runs it for both channels one after the other as the peer of the two-lane code.

#include <algorithm>
#include <cmath>

namespace wavelith::test
{
struct ScalarKnot
{
    double x = 0.0, y = 0.0, tangent = 0.0, smoothness = 0.0;
};

/** The curve at u between two neighbouring knots, lo.x < u <= hi.x. */
inline double interpolateScalar (const ScalarKnot& lo, const ScalarKnot& hi, double u) noexcept
{
    const double dx = std::max (hi.x - lo.x, 1.1754943508222875e-38);
    const double r = 1.0 / dx;
    const double a = (u - lo.x) * r;
    const double b = 1.0 - a;
    const double dy = hi.y - lo.y;
    const double slope = dy * r;
    const double line = (lo.y - slope * lo.x) + slope * u;
    const double hermite = (b * lo.y + a * hi.y) + (a * b) * (a * (dy - hi.tangent * dx) + b * (lo.tangent * dx - dy));
    const double m = hi.smoothness + b * (lo.smoothness - hi.smoothness);
    return line + m * (hermite - line);
}

/** One lane of the curve through knots[0..n-1] (n >= 1) at x. */
inline double evaluateScalarCurve (const ScalarKnot* knots, int n, double x, bool symmetric) noexcept
{
    constexpr double below = -3.4028234663852886e38;
    constexpr double above = 3.4028234663852886e38;

    const double u = symmetric ? std::fabs (x) : x;

    double xLo = below, yLo = 0.0, tLo = 0.0, mLo = 0.0;
    double xHi = above, yHi = 0.0, tHi = 0.0, mHi = 0.0;
    double xMin = knots[0].x, yMin = knots[0].y, tMin = knots[0].tangent;
    double xMax = knots[0].x, yMax = knots[0].y, tMax = knots[0].tangent;

    for (int s = 0; s < n; ++s)
    {
        const auto& k = knots[s];

        if (xLo < k.x && k.x < u)
        {
            xLo = k.x;
            yLo = k.y;
            tLo = k.tangent;
            mLo = k.smoothness;
        }

        if (u <= k.x && k.x < xHi)
        {
            xHi = k.x;
            yHi = k.y;
            tHi = k.tangent;
            mHi = k.smoothness;
        }

        if (k.x < xMin)
        {
            xMin = k.x;
            yMin = k.y;
            tMin = k.tangent;
        }

        if (xMax < k.x)
        {
            xMax = k.x;
            yMax = k.y;
            tMax = k.tangent;
        }
    }

    double y;

    if (xHi == above)
    {
        y = yMax + (u - xMax) * tMax;
    }
    else if (xLo == below)
    {
        y = yMin + (u - xMin) * tMin;
    }
    else
    {
        y = interpolateScalar ({ xLo, yLo, tLo, mLo }, { xHi, yHi, tHi, mHi }, u);
    }

    return (symmetric && std::signbit (x)) ? -y : y;
}

/** One channel's knots with their glide: each processed frame first moves the n active knots
    one step toward their targets, then evaluates the curve.
*/
struct ScalarGlidingCurve
{
    ScalarKnot current[15];
    ScalarKnot targets[15];
    double alpha = 0.0;
    bool symmetric = false;

    double processFrame (double x, int n) noexcept
    {
        for (int s = 0; s < n; ++s)
        {
            auto& c = current[s];
            const auto& t = targets[s];
            c.x = (c.x - t.x) * alpha + t.x;
            c.y = (c.y - t.y) * alpha + t.y;
            c.tangent = (c.tangent - t.tangent) * alpha + t.tangent;
            c.smoothness = (c.smoothness - t.smoothness) * alpha + t.smoothness;
        }

        return evaluateScalarCurve (current, n, x, symmetric);
    }
};
} // namespace wavelith::test
