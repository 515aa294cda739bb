#pragma once

namespace wavelith
{
// The one-pole smoothers of the audio path and their per-block coefficients.
//
// Every smoothed value (gains, wet amount, knots, meter powers) takes the same step per sample,
// state = (state - target) * alpha + target, with alpha = exp(-2 pi fc / rate): a one-pole
// low-pass with cutoff fc. alpha = 0 jumps to the target at once.

//==============================================================================
/** One step of a one-pole smoother toward target; T is double or Double2. */
template <typename T>
inline T onePoleStep (T state, T target, T alpha) noexcept
{
    return (state - target) * alpha + target;
}

/** The per-sample coefficient of the gain and wet smoothers at the host rate: cutoff 1 / T Hz.

    @param sampleRate            the host sample rate in Hz
    @param smoothingTimeSeconds  T, the "Smoothing-Time" in seconds
    @returns 0 (no smoothing) when T is 0, and also when T or the rate is negative or not a number
*/
double gainAlpha (double sampleRate, double smoothingTimeSeconds) noexcept;

/** The per-frame coefficient of the knot glide at the oversampled rate, sampleRate * 2^order,
    so that the glide takes the same time at every oversampling factor.

    @returns 0 under the same conditions as gainAlpha
*/
double knotAlpha (double sampleRate, double smoothingTimeSeconds, int oversamplingOrder) noexcept;

/** The per-sample coefficient of the meter power integrators at the host rate: cutoff 10 Hz,
    whatever the smoothing time. 0 for a rate that is not positive.
*/
double meterAlpha (double sampleRate) noexcept;

} // namespace wavelith
