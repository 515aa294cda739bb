#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace wavelith
{
//==============================================================================
/**
    Where the curve view draws a knot's handles, and where the mouse grabs them: both tangent
    handles lie `handleLength` away along the slope, the smoothness handle as far away at right
    angles below it. One formula for the painting and the mouse, so a handle is grabbed where
    it is drawn.
*/
struct KnotHandles
{
    juce::Point<float> left, right, smoothness;

    /** The handles of a knot at pixel `knot` with tangent `tangent` (in value units). */
    static KnotHandles of (juce::Point<float> knot, float tangent, float handleLength) noexcept
    {
        const auto s = handleLength / std::sqrt (tangent * tangent + 1.0f);
        return { { knot.x - s, knot.y + tangent * s },
                 { knot.x + s, knot.y - tangent * s },
                 { knot.x + tangent * s, knot.y + s } };
    }
};

} // namespace wavelith
