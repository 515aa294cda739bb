#pragma once

#include "dsp/Double2.h"

namespace wavelith
{
//==============================================================================
/**
    One knot of the transfer curve in the form the shaper evaluates, one lane per channel.

    The values are the knot parameters' plain values, unclamped: x and y are the knot's input and
    output coordinates, tangent the slope dy/dx of the curve at the knot, and smoothness the blend
    between the straight segment (0) and the cubic one (1) on either side of it.
*/
struct SplineKnot
{
    Double2 x, y, tangent, smoothness;
};

} // namespace wavelith
