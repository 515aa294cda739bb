#pragma once

#include <vector>

namespace polyrate
{
//==============================================================================
/**
    The design of one 2x half-band stage made of two chains of first-order allpass sections.

    The stage passes up to (0.5 - transition) and stops from (0.5 + transition) of the lower of
    its two rates, with the given stop-band attenuation; coefficientCount is the number of
    allpass sections that takes, as countHalfbandCoefficients() computes it.
*/
struct HalfbandDesign
{
    /** Stop-band attenuation in dB. */
    double attenuation;

    /** Normalised transition bandwidth, in ]0, 0.5[. */
    double transition;

    /** Allpass sections of both chains together; even ones form chain A, odd ones chain B. */
    int coefficientCount;
};

//==============================================================================
/** Builds the design record for an attenuation (dB) and a transition, with its coefficient count. */
HalfbandDesign makeHalfbandDesign (double attenuation, double transition);

/** The number of allpass coefficients a half-band stage needs to reach `attenuation` dB with the
    given normalised transition bandwidth.

    Inputs outside the design's range (no attenuation, transitions outside ]0, 0.5[, NaN) give a
    count of at least 1 instead of undefined arithmetic.
*/
int countHalfbandCoefficients (double attenuation, double transition);

/** The allpass coefficients of that design, countHalfbandCoefficients() of them, each in (0, 1)
    and increasing with their index.
*/
std::vector<double> designHalfbandCoefficients (double attenuation, double transition);
} // namespace polyrate
