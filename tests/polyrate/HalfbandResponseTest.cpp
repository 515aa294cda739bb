// Frequency responses measured from outside: impulse responses and tones through the stages and
// the cascades, analysed by FFT. Every test prints its measured figures.

#include "HalfbandMeasurement.h"

#include "polyrate/iir/AllpassHalfbandStage.h"
#include "polyrate/iir/HalfbandDesign.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace polyrate;
using namespace polyrate::test;

namespace
{
// The designs promise 140 dB; the grid the responses are sampled on may miss a ripple's peak by a
// hair, so they must reach it within 0.1 dB.
constexpr double requiredRejectionDb = 140.0 - 0.1;

// A power-complementary half-band filter with 140 dB stop band ripples by δ²/2 ≈ 4e-14 dB in its
// pass band; add the rounding of the filter and of the FFT.
constexpr double passBandToleranceDb = 1e-12;

// Every response has decayed below 1e-50 after this many base-rate frames.
constexpr std::size_t impulseLength = 4096;

const double passEdge = 0.5 - IirCascadeBase::firstStageTransition;

std::vector<HalfbandKernel> supportedKernels()
{
    std::vector<HalfbandKernel> kernels { HalfbandKernel::sse2 };

    if (isHalfbandKernelSupported (HalfbandKernel::avx2Fma))
        kernels.push_back (HalfbandKernel::avx2Fma);

    return kernels;
}

const char* nameOf (HalfbandKernel kernel)
{
    return kernel == HalfbandKernel::sse2 ? "SSE2" : "AVX2/FMA";
}

//==============================================================================
/** Lane 0 of one stage object of design `transition`, from silence. */
template <int NC>
SignalProcessor makeStageProcessor (double transition, HalfbandKernel kernel, bool up)
{
    return [=] (const std::vector<double>& input)
    {
        AllpassHalfbandStage<NC> stage;
        stage.setCoefficients (designHalfbandCoefficients (140.0, transition).data());

        const auto outputLength = up ? input.size() * 2 : input.size() / 2;
        AlignedVector<double> in (2 * input.size(), 0.0), out (2 * outputLength, 0.0);

        for (std::size_t j = 0; j < input.size(); ++j)
            in[2 * j] = input[j];

        if (up)
            stage.upSample (in.data(), out.data(), (std::uint32_t) input.size(), kernel);
        else
            stage.downSample (in.data(), out.data(), (std::uint32_t) outputLength, kernel);

        std::vector<double> output (outputLength);

        for (std::size_t j = 0; j < outputLength; ++j)
            output[j] = out[2 * j];

        return output;
    };
}

struct StageCase
{
    int stage;
    double transition;
    SignalProcessor (*make) (double, HalfbandKernel, bool);
};

const StageCase stageCases[] = {
    { 1, 0.0443, makeStageProcessor<11> },
    { 2, 0.27215, makeStageProcessor<5> },
    { 3, 0.386075, makeStageProcessor<3> },
    { 4, 0.4430375, makeStageProcessor<3> },
    { 5, 0.47151875, makeStageProcessor<2> },
};
} // namespace

//==============================================================================
// A stage's transition band is centred on its lower rate's Nyquist frequency: it passes up to
// (0.5 - t) and stops from (0.5 + t) of the lower rate. That reading is confirmed by where the
// measured response reaches 140 dB (just inside 0.5 + t, not at 0.5 + t/2 or 0.5 + 2t) and by the
// gain of exactly 1/√2 at 0.5.
TEST (HalfbandResponse, EveryStagePassesUpToHalfMinusTAndStopsFromHalfPlusT)
{
    for (const auto& c : stageCases)
    {
        for (const auto kernel : supportedKernels())
        {
            for (const bool up : { true, false })
            {
                SCOPED_TRACE (testing::Message() << "stage " << c.stage << (up ? " up " : " down ") << nameOf (kernel));
                const auto process = c.make (c.transition, kernel, up);
                const auto response = up ? measureUpSamplerImpulseResponse (process, 1, impulseLength)
                                         : measureDownSamplerImpulseResponse (process, 1, impulseLength);

                // Padded 64 times: bins 1/131072 of the lower rate apart.
                const auto magnitude = magnitudeSpectrum (response, response.size() * 64);
                const auto bins = magnitude.size() - 1;
                const auto frequencyOf = [&] (std::size_t k) { return (double) k / (double) bins; };

                const auto pass = measureBand (magnitude, 2.0, [&] (double f) { return f <= 0.5 - c.transition; });
                const auto stop = measureBand (magnitude, 2.0, [&] (double f) { return f >= 0.5 + c.transition; });

                auto edge = bins;

                while (edge > 0 && gainToDecibels (magnitude[edge - 1]) <= -140.0)
                    --edge;

                const auto measuredEdge = frequencyOf (edge);
                const auto passDeviation = std::max (std::abs (pass.maxDb), std::abs (pass.minDb));
                const auto gainAtHalf = magnitude[bins / 2];

                std::printf ("[ figures  ] stage %d %-4s %-8s  pass band dev %.1e dB  stop band %.2f dB  "
                             "140 dB from %.6f (0.5 + t = %.6f)  gain at 0.5 %.15f\n",
                             c.stage, up ? "up" : "down", nameOf (kernel), passDeviation, -stop.maxDb, measuredEdge,
                             0.5 + c.transition, gainAtHalf);

                EXPECT_LE (passDeviation, passBandToleranceDb);
                EXPECT_GE (-stop.maxDb, requiredRejectionDb);
                EXPECT_LE (measuredEdge, 0.5 + c.transition);
                EXPECT_GE (measuredEdge, 0.5 + 0.9 * c.transition);
                EXPECT_NEAR (gainAtHalf, std::sqrt (0.5), 1e-12);
            }
        }
    }
}

// The later stages' transition bands lie where only the earlier stages' residues are, so content
// in stage 1's pass band has all of its images (up) and everything that would alias onto it
// (down) in some stage's stop band.
TEST (HalfbandResponse, CascadesRejectEveryImageAndAliasOfTheFirstStagesPassBandBy140Db)
{
    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        for (const auto kernel : supportedKernels())
        {
            SCOPED_TRACE (testing::Message() << "order " << order << " " << nameOf (kernel));
            const auto up = measureResampler (
                measureUpSamplerImpulseResponse (makeCascadeUpSampler (order, kernel, 256), order, impulseLength), order,
                passEdge);
            const auto down = measureResampler (
                measureDownSamplerImpulseResponse (makeCascadeDownSampler (order, kernel, 256), order, impulseLength),
                order, passEdge);

            std::printf ("[ figures  ] order %u %-8s  up: pass band dev %.1e dB, images %.3f dB down (worst at %.4f)  "
                         "down: pass band dev %.1e dB, aliases %.3f dB down (worst at %.4f)\n",
                         order, nameOf (kernel), up.passBandDeviationDb, up.rejectionDb, up.worstFrequency,
                         down.passBandDeviationDb, down.rejectionDb, down.worstFrequency);

            EXPECT_LE (up.passBandDeviationDb, passBandToleranceDb);
            EXPECT_GE (up.rejectionDb, requiredRejectionDb);
            EXPECT_LE (down.passBandDeviationDb, passBandToleranceDb);
            EXPECT_GE (down.rejectionDb, requiredRejectionDb);
        }
    }
}

// The same from steady tones in blocks of 64 frames: frequencies on FFT bins, so that the tone and
// every image or alias fall on a bin of their own and need no window.
TEST (HalfbandResponse, TonesInShortBlocksShowTheSameRejection)
{
    constexpr std::uint32_t block = 64;
    constexpr std::size_t settle = 2048, analysed = 4096; // base-rate frames
    const auto kernel = getFastestHalfbandKernel();

    const auto tone = [] (std::size_t length, double cyclesPerFrame)
    {
        std::vector<double> signal (length);

        for (std::size_t j = 0; j < length; ++j)
            signal[j] = std::sin (2.0 * 3.14159265358979323846 * cyclesPerFrame * (double) j);

        return signal;
    };

    const auto analyse = [&] (const std::vector<double>& output, std::size_t start, std::size_t length)
    {
        const std::vector<double> window (output.begin() + (std::ptrdiff_t) start,
                                          output.begin() + (std::ptrdiff_t) (start + length));
        auto magnitude = magnitudeSpectrum (window);

        for (auto& m : magnitude)
            m /= (double) length / 2.0; // a full-scale tone on a bin reads 1

        return magnitude;
    };

    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        SCOPED_TRACE (testing::Message() << "order " << order);
        const auto factor = (std::size_t) 1 << order;

        // Up: pass-band tones; everything but the tone's own bin is an image.
        for (const double frequency : { 0.01, 0.25, 0.455 })
        {
            const auto bin = (std::size_t) std::round (frequency * analysed);
            const auto output = makeCascadeUpSampler (order, kernel, block) (tone (settle + analysed, (double) bin / analysed));
            auto magnitude = analyse (output, settle * factor, analysed * factor);
            const auto gain = magnitude[bin];
            magnitude[bin] = 0.0;
            const auto images = *std::max_element (magnitude.begin(), magnitude.end());

            std::printf ("[ figures  ] order %u up tone %.4f: gain %.12f, strongest image %.2f dB down\n", order,
                         (double) bin / analysed, gain, -gainToDecibels (images / gain));
            EXPECT_NEAR (gain, 1.0, 1e-9);
            EXPECT_GE (-gainToDecibels (images / gain), requiredRejectionDb);
        }

        // Down: tones in the stop bands at the high rate; whatever comes out is an alias.
        for (const double frequency : { 0.5443, 0.75, 1.6, 3.6, 7.6, 15.6 })
        {
            if (frequency >= (double) factor / 2)
                continue;

            const auto bin = (std::size_t) std::ceil (frequency * analysed);
            const auto output = makeCascadeDownSampler (order, kernel, block) (
                tone ((settle + analysed) * factor, (double) bin / (double) (analysed * factor)));
            const auto magnitude = analyse (output, settle, analysed);
            const auto aliases = *std::max_element (magnitude.begin(), magnitude.end());

            std::printf ("[ figures  ] order %u down tone %.4f: aliases %.2f dB down\n", order,
                         (double) bin / analysed, -gainToDecibels (aliases));
            EXPECT_GE (-gainToDecibels (aliases), requiredRejectionDb);
        }
    }
}
