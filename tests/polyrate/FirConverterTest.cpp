#include "polyrate/fir/FirConverter.h"
#include "SpectrumMeasurement.h"
#include "support/AllocationCounter.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <vector>

using polyrate::fir::FirConverter;
using polyrate::fir::Instructions;
using wavelith::test::uniformNoise;

namespace polyrate::fir
{
void PrintTo (Instructions instructions, std::ostream* stream)
{
    *stream << (instructions == Instructions::best ? "best" : "baseline");
}
} // namespace polyrate::fir

namespace
{
constexpr double transitionPercent = 4.0;

struct Run
{
    std::vector<double> output;
    std::vector<std::uint32_t> counts; // per call
};

// Feeds `input` in calls whose lengths cycle through `pattern`.
Run convert (FirConverter& converter, const std::vector<double>& input, const std::vector<std::uint32_t>& pattern)
{
    Run run;

    for (std::size_t offset = 0, call = 0; offset < input.size(); ++call)
    {
        const auto length = (std::uint32_t) std::min<std::size_t> (pattern[call % pattern.size()], input.size() - offset);
        double* output = nullptr;
        const auto count = converter.process (input.data() + offset, length, output);
        run.output.insert (run.output.end(), output, output + count);
        run.counts.push_back (count);
        offset += length;
    }

    return run;
}

// The impulse response at the higher rate, with the whole of both tails. A down-converter sees
// only every 2^k-th tap per impulse, so it takes one impulse per phase.
std::vector<double> impulseResponse (bool up, std::uint32_t order, double transition = transitionPercent)
{
    const auto factor = 1u << order;
    const std::size_t leadIn = 4096, length = 16384;

    if (up)
    {
        FirConverter converter (1.0, factor, 8192, transition);
        std::vector<double> input (length, 0.0);
        input[leadIn] = 1.0;
        return convert (converter, input, { 4096 }).output;
    }

    FirConverter converter (1.0, 1.0 / factor, 8192, transition);
    std::vector<double> response;

    for (std::uint32_t phase = 0; phase < factor; ++phase)
    {
        converter.clear();
        std::vector<double> input ((leadIn + 4096) * factor, 0.0);
        input[leadIn * factor + phase] = 1.0;
        const auto output = convert (converter, input, { 8192 }).output;
        response.resize (output.size() * factor, 0.0);

        // Output n holds tap (factor n - phase) of the impulse response, shifted by the delay.
        for (std::size_t n = 1; n < output.size(); ++n)
            response[factor * n - phase] = output[n];
    }

    return response;
}
} // namespace

//==============================================================================
// The figures the linear-phase path is held to, for both directions at every order.
TEST (FirConverterQuality, MeetsPassBandStopBandAndSymmetryAtEveryOrder)
{
    for (const bool up : { true, false })
    {
        for (std::uint32_t order = 1; order <= 5; ++order)
        {
            SCOPED_TRACE ((up ? "up, order " : "down, order ") + std::to_string (order));
            const auto figures = polyrate::test::measureResponse (impulseResponse (up, order), 1 << order);

            std::printf ("[ figures  ] %-4s x%-2d  -3 dB at %.5f of Nyquist, stop band %.1f dB, "
                         "ripple %.2e dB (%.1e dB to 0.92), asymmetry %.1e\n",
                         up ? "up" : "down", 1 << order, figures.halfPowerPoint, figures.worstStopBandDb,
                         figures.passBandRippleDb, figures.deviationTo092Db, figures.asymmetry);

            EXPECT_GE (figures.halfPowerPoint, 0.96);
            EXPECT_LE (figures.worstStopBandDb, -180.0);
            EXPECT_LE (figures.passBandRippleDb, 1.0e-6);
            // Flat well beyond 0.8 too: a filter may not buy its length with dips in the top band.
            EXPECT_LE (figures.deviationTo092Db, 1.0e-3);
            EXPECT_LE (figures.asymmetry, 1.0e-13);
        }
    }
}

// Other transition bands get a window design of their own; it keeps the same promises.
TEST (FirConverterQuality, OtherTransitionBandsKeepTheirHalfPowerPointAndStopBand)
{
    struct Case
    {
        double transition;
        bool up;
        std::uint32_t order;
    };

    for (const auto& test : { Case { 2.0, true, 1 }, Case { 2.0, false, 1 }, Case { 10.0, true, 2 }, Case { 10.0, false, 3 } })
    {
        SCOPED_TRACE (std::to_string (test.transition) + " %, " + (test.up ? "up" : "down") + " x" + std::to_string (1 << test.order));
        const auto figures = polyrate::test::measureResponse (impulseResponse (test.up, test.order, test.transition), 1 << test.order);
        EXPECT_GE (figures.halfPowerPoint, 1.0 - test.transition / 100.0);
        EXPECT_LE (figures.worstStopBandDb, -180.0);
        EXPECT_LE (figures.passBandRippleDb, 1.0e-6);
        EXPECT_LE (figures.asymmetry, 1.0e-13);
    }
}

// With the delay removed, the converted stream lines up with its input sample for sample: a
// band-limited signal comes out as the same signal at the other rate.
TEST (FirConverterQuality, OutputStreamStartsAtTheFirstInputSample)
{
    constexpr double pi = 3.14159265358979323846;

    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        SCOPED_TRACE ("order " + std::to_string (order));
        const auto factor = 1u << order;
        // 0.3 and 0.7 of the lower Nyquist frequency, in cycles per lower-rate sample.
        auto signal = [&] (double t) { return 0.5 * std::sin (2 * pi * 0.15 * t) + 0.3 * std::cos (2 * pi * 0.35 * t + 0.2); };

        std::vector<double> low (8192), high (8192 * factor);

        for (std::size_t i = 0; i < low.size(); ++i)
            low[i] = signal ((double) i);

        for (std::size_t i = 0; i < high.size(); ++i)
            high[i] = signal ((double) i / factor);

        FirConverter up (1.0, factor, 1024, transitionPercent);
        FirConverter down (factor, 1.0, 1024 * factor, transitionPercent);
        const auto raised = convert (up, low, { 1024 }).output;
        const auto lowered = convert (down, high, { 1024 * factor }).output;

        ASSERT_GT (raised.size(), high.size() / 2);
        ASSERT_GT (lowered.size(), low.size() / 2);
        double upError = 0.0, downError = 0.0;

        // Skip the start-up transient of the signal itself (the filters see it switch on).
        for (std::size_t j = 4096 * factor / 4; j < raised.size(); ++j)
            upError = std::max (upError, std::abs (raised[j] - high[j]));

        for (std::size_t n = 1024; n < lowered.size(); ++n)
            downError = std::max (downError, std::abs (lowered[n] - low[n]));

        EXPECT_LT (upError, 1.0e-6);
        EXPECT_LT (downError, 1.0e-6);
    }
}

//==============================================================================
class FirConverterStreaming : public ::testing::TestWithParam<Instructions>
{
};

// However a stream is cut into calls, the output is the same stream, bit for bit, with no gap
// and no repeat; the filling phase returns fewer samples, then every call returns what its
// input yields.
TEST_P (FirConverterStreaming, SplittingTheInputDoesNotChangeTheOutput)
{
    const std::vector<std::vector<std::uint32_t>> patterns { { 1 }, { 7 }, { 1024 }, { 3000 }, { 1, 7, 1024, 3000, 64 } };
    const auto input = uniformNoise (40000, 7);

    for (const bool up : { true, false })
    {
        for (std::uint32_t order = 1; order <= 5; ++order)
        {
            SCOPED_TRACE ((up ? "up, order " : "down, order ") + std::to_string (order));
            const auto factor = 1u << order;
            const auto rate = up ? (double) factor : 1.0 / factor;

            FirConverter reference (1.0, rate, 40000, transitionPercent, GetParam());
            const auto whole = convert (reference, input, { 40000 }).output;
            ASSERT_GT (whole.size(), 0u);

            for (const auto& pattern : patterns)
            {
                FirConverter converter (1.0, rate, 3000, transitionPercent, GetParam());
                const auto split = convert (converter, input, pattern);
                ASSERT_EQ (split.output.size(), whole.size());
                EXPECT_TRUE (split.output == whole) << "pattern starting " << pattern[0];

                // After the first call that returns samples, each call returns its input's yield
                // (for the down-converter, over whole groups of 2^k input samples).
                std::uint64_t inputSoFar = 0, outputSoFar = 0, firstOutputAt = 0;
                bool filled = false;

                for (std::size_t call = 0; call < split.counts.size(); ++call)
                {
                    const auto length = pattern[call % pattern.size()];
                    inputSoFar += length;
                    outputSoFar += split.counts[call];

                    if (! filled && split.counts[call] > 0)
                    {
                        filled = true;
                        firstOutputAt = up ? inputSoFar * factor - outputSoFar : inputSoFar / factor - outputSoFar;
                    }
                    else if (filled && inputSoFar < input.size())
                    {
                        if (up)
                            ASSERT_EQ (split.counts[call], length * factor) << "call " << call;
                        else
                            ASSERT_NEAR ((double) (inputSoFar / factor - outputSoFar), (double) firstOutputAt, 1.0) << "call " << call;
                    }
                }
            }
        }
    }
}

// clear() forgets the stream: the filling phase comes back and the output is that of a new
// converter.
TEST_P (FirConverterStreaming, ClearStartsANewStream)
{
    const auto input = uniformNoise (6000, 3);

    for (const bool up : { true, false })
    {
        SCOPED_TRACE (up ? "up" : "down");
        const auto rate = up ? 8.0 : 1.0 / 8.0;
        FirConverter fresh (1.0, rate, 512, transitionPercent, GetParam());
        FirConverter reused (1.0, rate, 512, transitionPercent, GetParam());
        convert (reused, uniformNoise (5000, 11), { 512 });
        reused.clear();

        const auto expected = convert (fresh, input, { 100 });
        const auto actual = convert (reused, input, { 100 });
        EXPECT_EQ (actual.counts.front(), 0u);
        EXPECT_TRUE (actual.counts == expected.counts);
        EXPECT_TRUE (actual.output == expected.output);
    }
}

// A down-converter reading one channel of pair-interleaved frames returns what it returns for
// that channel on its own, bit for bit, for either lane and any cut into calls. The frames fill
// their buffer exactly, so reading past the last one is caught under the address sanitizer. A
// sample may wait for its partner from call to call; calls of 8 that never leave one waiting,
// and an odd number of calls of 9 that do every other time, both end on a whole group of pairs.
TEST_P (FirConverterStreaming, InterleavedFramesGiveThePlainChannelsOutput)
{
    struct Case
    {
        std::vector<std::uint32_t> pattern;
        std::uint32_t numFrames;
    };

    const Case cases[] { { { 1 }, 3000 }, { { 8 }, 9000 }, { { 9 }, 9009 }, { { 9, 63, 2 }, 9000 }, { { 1000 }, 9000 } };

    for (const auto& [pattern, numFrames] : cases)
    {
        const std::vector<double> channels[] { uniformNoise (numFrames, 21), uniformNoise (numFrames, 22) };
        std::vector<double> frames (2 * (std::size_t) numFrames);

        for (std::uint32_t i = 0; i < numFrames; ++i)
            for (int lane = 0; lane < 2; ++lane)
                frames[2 * i + (std::size_t) lane] = channels[lane][i];

        for (std::uint32_t order = 1; order <= 5; ++order)
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                SCOPED_TRACE ("order " + std::to_string (order) + ", lane " + std::to_string (lane) + ", calls of "
                              + std::to_string (pattern[0]));
                const auto rate = 1.0 / (1u << order);
                FirConverter plain (1.0, rate, 1000, transitionPercent, GetParam());
                FirConverter interleaved (1.0, rate, 1000, transitionPercent, GetParam());
                const auto expected = convert (plain, channels[lane], pattern);
                std::vector<double> output;

                for (std::uint32_t offset = 0, call = 0; offset < numFrames; ++call)
                {
                    const auto length = std::min (pattern[call % pattern.size()], numFrames - offset);
                    double* result = nullptr;
                    const auto count = interleaved.processFrames (frames.data() + 2 * (std::size_t) offset + lane, length, result);
                    ASSERT_EQ (count, expected.counts[call]);
                    output.insert (output.end(), result, result + count);
                    offset += length;
                }

                EXPECT_TRUE (output == expected.output);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Kernels, FirConverterStreaming, ::testing::Values (Instructions::best, Instructions::baseline),
                          [] (const auto& info) { return info.param == Instructions::best ? std::string ("Best") : std::string ("Baseline"); });

//==============================================================================
// The vector kernels compute the same filters as the plain ones, to rounding.
TEST (FirConverterKernels, VectorAndPlainKernelsAgree)
{
    if (! polyrate::fir::hasAvx2Kernels())
        GTEST_SKIP() << "no AVX2/FMA on this machine";

    const auto input = uniformNoise (20000, 5);

    for (const bool up : { true, false })
    {
        for (std::uint32_t order = 1; order <= 5; ++order)
        {
            SCOPED_TRACE ((up ? "up, order " : "down, order ") + std::to_string (order));
            const auto rate = up ? (double) (1u << order) : 1.0 / (1u << order);
            FirConverter fast (1.0, rate, 777, transitionPercent, Instructions::best);
            FirConverter plain (1.0, rate, 777, transitionPercent, Instructions::baseline);
            const auto a = convert (fast, input, { 777 }).output;
            const auto b = convert (plain, input, { 777 }).output;
            ASSERT_EQ (a.size(), b.size());

            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_NEAR (a[i], b[i], 1.0e-13) << "sample " << i;
        }
    }
}

//==============================================================================
TEST (FirConverterContract, RejectsRatiosOtherThanPowersOfTwoUpTo32)
{
    for (const double rate : { 1.0, 3.0, 64.0, 1.0 / 64, 0.3, 0.0, -2.0, std::nan ("") })
        EXPECT_THROW (FirConverter (1.0, rate, 64, transitionPercent), std::invalid_argument) << rate;

    EXPECT_NO_THROW (FirConverter (48000.0, 1536000.0, 64, transitionPercent));
    EXPECT_NO_THROW (FirConverter (96000.0, 48000.0, 64, transitionPercent));
}

// Input beyond the planned length is ignored rather than overrunning the output; null input is
// silence; the outputs never exceed getMaxOutLen.
TEST (FirConverterContract, OversizedAndNullInputStayWithinTheBuffers)
{
    for (const bool up : { true, false })
    {
        SCOPED_TRACE (up ? "up" : "down");
        FirConverter converter (1.0, up ? 4.0 : 0.25, 100, transitionPercent);
        const auto input = uniformNoise (5000, 1);
        std::uint64_t total = 0;

        for (int call = 0; call < 50; ++call)
        {
            double* output = nullptr;
            const auto count = converter.process (input.data(), 5000, output);
            EXPECT_LE (count, converter.getMaxOutLen (100));
            total += count;
        }

        EXPECT_GT (total, 0u);

        FirConverter silent (1.0, up ? 4.0 : 0.25, 100, transitionPercent);

        for (int call = 0; call < 50; ++call)
        {
            double* output = nullptr;
            const auto count = silent.process (nullptr, 100, output);

            for (std::uint32_t i = 0; i < count; ++i)
                ASSERT_EQ (output[i], 0.0);
        }
    }
}

TEST (FirConverterContract, ProcessAndClearNeitherAllocateNorLock)
{
    if (! wavelith::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks unavailable in this build";

    const auto input = uniformNoise (1024, 2);

    for (const bool up : { true, false })
    {
        for (std::uint32_t order = 1; order <= 5; ++order)
        {
            FirConverter converter (1.0, up ? (double) (1u << order) : 1.0 / (1u << order), 1024, transitionPercent);
            wavelith::test::ScopedAllocationCounter counter;

            for (const std::uint32_t length : { 1u, 1024u, 7u, 1024u, 64u, 1000u, 1024u, 1024u })
            {
                double* output = nullptr;
                converter.process (input.data(), length, output);
            }

            converter.clear();
            EXPECT_EQ (counter.getAllocations(), 0) << (up ? "up " : "down ") << order;
            EXPECT_EQ (counter.getLocks(), 0);
        }
    }
}
