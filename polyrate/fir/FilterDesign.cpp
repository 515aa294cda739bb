#include "polyrate/fir/FilterDesign.h"

#include "polyrate/OversamplingSettings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace polyrate::fir
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double sinc (double x) noexcept
{
    return x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
}

/*  Why the filters look the way they do.

    A converter by 2^k is a cascade of 2x stages. The first stage, next to the lower rate, carries
    the whole transition band: it runs at twice the lower rate, passes up to the -3 dB point just
    below the lower Nyquist frequency and rejects everything from that frequency on. The stages
    after it only have to remove the images (or aliases) of a band that is already confined below
    the lower Nyquist frequency, so they are short half-band filters with wide transition bands,
    each running at its own rate. Half-band filters have every other tap zero and a centre tap of
    exactly 0.5, so half of each stage's outputs are plain copies of its input. Odd lengths
    everywhere give whole-sample delays, which lets a converter remove its delay exactly.

    First stage: a Kaiser-windowed sinc. beta = 0.1102 * (184 - 8.7), Kaiser's rule for 184 dB,
    is the shape that reaches the -181.5 dB stop band with the fewest taps. For that shape the
    stop band begins stopOffset / (N - 1) above the cutoff and the -3 dB point lies
    halfPowerOffset / (N - 1) below it (N taps, frequencies in cycles per sample of the higher
    rate; both measured from the designed filters, they do not depend on N for filters this long).
    So the length follows from the transition band, and the cutoff from the length: 703 taps at
    4 %, flat within 1e-8 dB to 0.93 of the lower Nyquist frequency and falling smoothly after.

    Minimax designs were tried and rejected: with the pass band held only to 0.8 of Nyquist they
    need 511 taps, but only by rippling by 2.6 dB between 0.85 and 0.96, which the round trip
    doubles; held flat to 0.93 like this one, they save too little to drop an FFT partition.

    Half-band stages: Kaiser-windowed too, each the smallest K, with the beta that needs it, whose
    stop band stays below -181.5 dB from the first image of the lower rate's band,
    0.5 - 2^-(s+1) of stage s's rate.
*/
constexpr double firstStageBeta = 0.1102 * (184.0 - 8.7);
constexpr double stopOffset = 6.1475;
constexpr double halfPowerOffset = 0.7661;
constexpr double halfPowerMargin = 0.0125;

struct HalfbandShape
{
    std::uint32_t halfLength;
    double beta;
};

constexpr HalfbandShape halfbandShapes[] = {
    { 13, 19.35 }, // stage 2
    { 9, 19.55 },  // stage 3
    { 8, 18.7 },   // stage 4
    { 7, 18.65 },  // stage 5
};

static_assert (std::size (halfbandShapes) == maxSupportedOrder - 1, "a half-band shape for every stage after the first");
} // namespace

double FilterDesign::besselI0 (double x) noexcept
{
    // Power series; the terms fall off fast for the betas used here (below 25).
    const auto halfX = 0.5 * x;
    double sum = 1.0, term = 1.0;

    for (int k = 1; k < 500; ++k)
    {
        const auto factor = halfX / k;
        term *= factor * factor;
        sum += term;

        if (term < sum * 1.0e-21)
            break;
    }

    return sum;
}

std::vector<double> FilterDesign::kaiserWindow (std::uint32_t length, double beta)
{
    std::vector<double> window (length, 1.0);

    if (length < 2)
        return window;

    const auto norm = 1.0 / besselI0 (beta);
    const auto half = 0.5 * (length - 1);

    for (std::uint32_t n = 0; n < length; ++n)
    {
        const auto r = (n - half) / half;
        window[n] = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) * norm;
    }

    return window;
}

std::vector<double> FilterDesign::firstStage (double transitionPercent)
{
    if (! std::isfinite (transitionPercent))
        transitionPercent = 4.0;

    transitionPercent = std::clamp (transitionPercent, 0.5, 45.0);


    // The lower Nyquist frequency is 0.25 cycles per sample of the higher rate. The -3 dB point
    // is placed a little inside the band asked for, so that it holds however it is measured.
    const auto transition = 0.25 * transitionPercent * 0.01 * (1.0 - halfPowerMargin);
    auto order = (std::uint32_t) std::ceil ((stopOffset + halfPowerOffset) / transition);
    order += order & 1u; // even order, odd length
    const auto length = order + 1;
    const auto cutoff = 0.25 - stopOffset / order;

    auto taps = kaiserWindow (length, firstStageBeta);
    const auto centre = 0.5 * order;
    double sum = 0.0;

    for (std::uint32_t n = 0; n < length; ++n)
    {
        taps[n] *= 2.0 * cutoff * sinc (2.0 * cutoff * (n - centre));
        sum += taps[n];
    }

    for (auto& tap : taps)
        tap /= sum;

    return taps;
}

std::uint32_t FilterDesign::halfbandHalfLength (std::uint32_t stage) noexcept
{
    return halfbandShapes[std::clamp<std::uint32_t> (stage, 2, maxStages) - 2].halfLength;
}

std::vector<double> FilterDesign::halfband (std::uint32_t stage)
{
    const auto shape = halfbandShapes[std::clamp<std::uint32_t> (stage, 2, maxStages) - 2];
    const auto length = 4 * shape.halfLength - 1;
    const auto centre = (std::int32_t) (2 * shape.halfLength - 1);
    auto taps = kaiserWindow (length, shape.beta);

    for (std::uint32_t n = 0; n < length; ++n)
    {
        const auto offset = (std::int32_t) n - centre;
        // Exact zeros at even offsets and exactly 0.5 in the centre.
        taps[n] = offset == 0 ? 0.5 : (offset % 2 == 0 ? 0.0 : taps[n] * 0.5 * sinc (0.5 * offset));
    }

    return taps;
}
} // namespace polyrate::fir
