#pragma once

#include "dsp/Double2.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace wavelith
{
/** A level in dB as a gain factor, exp (dB * ln (10) / 20): the one conversion every gain
    parameter goes through, on the audio path and in the tools. */
inline double decibelsToGain (double decibels) noexcept
{
    return std::exp (0.11512925464970229 * decibels);
}

/** The lowest and highest value per lane of what a ramp wrote; empty (low > high) before any. */
struct LaneSpan
{
    Double2 low { std::numeric_limits<double>::infinity() };
    Double2 high { -std::numeric_limits<double>::infinity() };
};

/** Scales two channels in place by a gain that glides toward its target: per sample and channel
    the state takes one one-pole step first and then multiplies the sample, so the first sample of
    a block already uses one step of the ramp.

    Both channels run through one two-lane step, which gives each channel exactly what a ramp over
    that channel alone would give.

    @param channel0, channel1   numSamples samples each; two different arrays (nothing happens
                                when either is null)
    @param state                per lane the current gain, advanced by numSamples steps
    @param target               per lane the gain to glide toward
    @param alpha                the one-pole coefficient (gainAlpha); 0 jumps at once
*/
void rampGain (double* channel0, double* channel1, std::uint32_t numSamples,
               Double2& state, Double2 target, double alpha) noexcept;

/** The same ramp, which also widens `span` to take in every sample it wrote (a NaN leaves it as
    it was). The minimum and maximum ride along in the ramp's own loop, where they wait on
    nothing the gain does not already wait on: the span costs no pass over memory of its own.
*/
void rampGain (double* channel0, double* channel1, std::uint32_t numSamples,
               Double2& state, Double2 target, double alpha, LaneSpan& span) noexcept;

} // namespace wavelith
