#pragma once

#include "dsp/SplineShaper.h"
#include "parameters/KnotParameters.h"

#include <array>

namespace wavelith
{
//==============================================================================
/**
    The transfer curve's knots as one reading of the knot parameters gives them: what the audio
    path loads into the shaper and what the editor draws, so the two cannot disagree.

    SplineParameters::readKnotSet() fills it in one pass. `knots` holds every knot parameter
    set as read (the editor draws the knots and their handles from it, the audio path decides
    from its switches whether the curve must jump); `slots` holds the curve built from that same
    reading (fixed knots first, then every enabled knot in index order, a linked knot taking
    channel 0's values on both lanes), in the form the shaper evaluates.

    A plain value: no allocation, fine on the audio thread's stack.
*/
struct KnotSet
{
    /** As many knots as the shaper has slots: one per knot parameter set. */
    static constexpr int maxKnots = SplineShaper::numKnotSlots;

    /** Every knot parameter set as read, in index order. */
    std::array<KnotReading, maxKnots> knots;

    /** The curve's knots, the first numSlots of them in use. */
    std::array<SplineKnot, maxKnots> slots;
    int numSlots = 0;

    /** How many of the first slots hold fixed knots (never smoothed). */
    int numFixed = 0;
};

} // namespace wavelith
