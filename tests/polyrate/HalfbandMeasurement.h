#pragma once

// Measuring resamplers from outside: the impulse response of an up- or down-sampler by 2^order,
// its magnitude response, and the figures over its pass band and its image/alias bands.
//
// Up- and down-sampling through cascades of 2x polyphase stages are exactly "zero-stuff, then
// filter" and "filter, then decimate" with one equivalent filter at the high rate, so the
// spectrum of that filter's impulse response gives the gain of every pass-band tone and of
// every image or alias at once. Frequencies are in multiples of the base rate.

#include "SpectrumMeasurement.h"

#include "polyrate/iir/IirDownCascade.h"
#include "polyrate/iir/IirUpCascade.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace polyrate::test
{
/** One channel through a resampler, starting from silence: base-rate input to 2^order times as
    many frames (up), or the reverse (down).
*/
using SignalProcessor = std::function<std::vector<double> (const std::vector<double>& input)>;

/** |X| at bins 0..N/2 of a real signal zero-padded to N, a power of two at least as long as
    the signal (by default its own length, which must then be a power of two). Padding a decayed
    impulse response samples its spectrum on a finer grid.
*/
inline std::vector<double> magnitudeSpectrum (const std::vector<double>& signal, std::size_t paddedLength = 0)
{
    const auto n = std::max (paddedLength, signal.size());
    std::vector<std::complex<double>> x (n);
    std::copy (signal.begin(), signal.end(), x.begin());
    naturalOrderFft (x);

    std::vector<double> magnitude (n / 2 + 1);

    for (std::size_t k = 0; k <= n / 2; ++k)
        magnitude[k] = std::abs (x[k]);

    return magnitude;
}

/** The equivalent high-rate filter of an up-sampler by 2^order, scaled so that the pass band has
    gain 1: the response to a unit impulse divided by 2^order.
*/
inline std::vector<double> measureUpSamplerImpulseResponse (const SignalProcessor& upSample, std::uint32_t order,
                                                            std::size_t baseLength)
{
    std::vector<double> impulse (baseLength, 0.0);
    impulse[0] = 1.0;
    auto response = upSample (impulse);

    for (auto& value : response)
        value /= (double) (1u << order);

    return response;
}

/** The equivalent high-rate filter of a down-sampler by 2^order. A unit impulse at high-rate
    position p yields the filter's taps 2^order·n - p, so one run per phase collects them all.

    Such a filter can start before its impulse (a 2x down stage feeds the later frame of each
    pair to its first chain: one high-rate frame of advance), so the taps are stored one base
    frame late; the delay does not change the magnitude.
*/
inline std::vector<double> measureDownSamplerImpulseResponse (const SignalProcessor& downSample, std::uint32_t order,
                                                              std::size_t baseLength)
{
    const auto factor = (std::size_t) 1 << order;
    std::vector<double> response (baseLength * factor, 0.0);

    for (std::size_t phase = 0; phase < factor; ++phase)
    {
        std::vector<double> input (baseLength * factor, 0.0);
        input[phase] = 1.0;
        const auto output = downSample (input);

        for (std::size_t n = 0; n + 1 < output.size(); ++n)
            response[(n + 1) * factor - phase] = output[n];
    }

    return response;
}

/** Extremes of a magnitude response over the bins whose frequency passes a test. */
struct BandExtremes
{
    double maxDb = -1000.0;
    double minDb = 1000.0;
    double frequencyOfMax = 0.0;
};

/** `magnitude` holds bins 0..N/2 of a response at `rate` times the base rate. */
inline BandExtremes measureBand (const std::vector<double>& magnitude, double rate,
                                 const std::function<bool (double frequency)>& inBand)
{
    BandExtremes extremes;
    const auto binWidth = rate / (2.0 * (double) (magnitude.size() - 1));

    for (std::size_t k = 0; k < magnitude.size(); ++k)
    {
        const auto frequency = (double) k * binWidth;

        if (! inBand (frequency))
            continue;

        const auto db = gainToDecibels (magnitude[k]);

        if (db > extremes.maxDb)
        {
            extremes.maxDb = db;
            extremes.frequencyOfMax = frequency;
        }

        extremes.minDb = std::min (extremes.minDb, db);
    }

    return extremes;
}

/** Whether a frequency lies within passEdge of a non-zero multiple of the base rate: where the
    images of a pass band [0, passEdge] land, and what aliases into it.
*/
inline bool isInImageBand (double frequency, double passEdge)
{
    const auto nearestMultiple = std::round (frequency);
    return nearestMultiple >= 1.0 && std::abs (frequency - nearestMultiple) <= passEdge;
}

/** What a resampler by 2^order does to a pass band [0, passEdge]. */
struct ResamplerFigures
{
    /** Largest deviation from gain 1 over the pass band, in dB. */
    double passBandDeviationDb;

    /** How far the strongest image or alias lies below the pass band's peak gain, in dB. */
    double rejectionDb;

    /** Where that strongest image or alias lies. */
    double worstFrequency;
};

inline ResamplerFigures measureResampler (const std::vector<double>& impulseResponse, std::uint32_t order,
                                          double passEdge)
{
    const auto magnitude = magnitudeSpectrum (impulseResponse);
    const auto rate = (double) (1u << order);
    const auto pass = measureBand (magnitude, rate, [=] (double f) { return f <= passEdge; });
    const auto stop = measureBand (magnitude, rate, [=] (double f) { return isInImageBand (f, passEdge); });
    return { std::max (std::abs (pass.maxDb), std::abs (pass.minDb)), pass.maxDb - stop.maxDb, stop.frequencyOfMax };
}

//==============================================================================
/** Sets a cascade to a kernel, a block length and an order, as the tests and benchmarks run it. */
inline void prepareCascade (IirCascadeBase& cascade, HalfbandKernel kernel, std::uint32_t blockLength, std::uint32_t order)
{
    cascade.setKernel (kernel);
    cascade.setBlockLength (blockLength);
    cascade.setOrder (order);
}

/** Channel 0 of a fresh two-channel IirUpCascade at this order, fed in blocks of blockLength
    frames (the input length must be a multiple); channel 1 carries silence.
*/
inline SignalProcessor makeCascadeUpSampler (std::uint32_t order, HalfbandKernel kernel, std::uint32_t blockLength)
{
    return [=] (const std::vector<double>& input)
    {
        IirUpCascade cascade (2, order);
        prepareCascade (cascade, kernel, blockLength, order);

        const std::vector<double> silence (blockLength, 0.0);
        std::vector<double> output;
        output.reserve (input.size() << order);

        for (std::size_t start = 0; start < input.size(); start += blockLength)
        {
            const double* channels[] = { input.data() + start, silence.data() };
            cascade.upSample (channels, blockLength);
            const auto* frames = cascade.getWorkB().getPair (0);

            for (std::uint32_t j = 0; j < blockLength << order; ++j)
                output.push_back (frames[2 * j]);
        }

        return output;
    };
}

/** Channel 0 of a fresh two-channel IirDownCascade at this order, fed blocks of
    blockLength · 2^order frames; channel 1 carries silence.
*/
inline SignalProcessor makeCascadeDownSampler (std::uint32_t order, HalfbandKernel kernel, std::uint32_t blockLength)
{
    return [=] (const std::vector<double>& input)
    {
        IirDownCascade cascade (2, order);
        prepareCascade (cascade, kernel, blockLength, order);

        const auto highBlock = blockLength << order;
        PairInterleavedBuffer block;
        block.setNumSamples (highBlock);
        std::vector<double> output;
        output.reserve (input.size() >> order);

        for (std::size_t start = 0; start < input.size(); start += highBlock)
        {
            for (std::uint32_t j = 0; j < highBlock; ++j)
                block.getPair (0)[2 * j] = input[start + j];

            cascade.downSample (block);
            const auto* frames = cascade.getWorkA().getPair (0);

            for (std::uint32_t j = 0; j < blockLength; ++j)
                output.push_back (frames[2 * j]);
        }

        return output;
    };
}
} // namespace polyrate::test
