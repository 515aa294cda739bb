#pragma once

#include <cstdint>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    The filters of the linear-phase converters, designed once when a converter is built.

    Every filter has odd length and a symmetric impulse response, so it has linear phase and a
    delay of a whole number of samples at the rate it runs at.
*/
struct FilterDesign
{
    /** The stop-band level every stage keeps below, with a margin for the ripple of the others. */
    static constexpr double stopBandDb = -181.5;

    /** The zeroth-order modified Bessel function of the first kind. */
    static double besselI0 (double x) noexcept;

    /** The Kaiser window of `length` taps and shape `beta`. */
    static std::vector<double> kaiserWindow (std::uint32_t length, double beta);

    /** The low-pass filter of the 2x stage next to the lower rate, at the higher rate: -3 dB at
        (1 - transitionPercent / 100) of the lower rate's Nyquist frequency or above, the stop
        band from that Nyquist frequency on, DC gain 1.

        @param transitionPercent  the distance from the -3 dB point to the lower Nyquist frequency,
                                  in percent of that frequency; kept within 0.5 to 45
    */
    static std::vector<double> firstStage (double transitionPercent);

    /** The half-band filter of 2x stage `stage` (2 to 5, stage s running between 2^(s-1) and
        2^s times the lower rate), DC gain 1, centre tap exactly 0.5. Its length is 4K - 1 for the
        K returned by halfbandHalfLength.
    */
    static std::vector<double> halfband (std::uint32_t stage);

    /** K of the half-band filter of `stage`: it has 2K non-zero taps beside its centre. */
    static std::uint32_t halfbandHalfLength (std::uint32_t stage) noexcept;

    /** The most 2x stages a converter has: factors 2 to 32. */
    static constexpr std::uint32_t maxStages = 5;
};
} // namespace polyrate::fir
