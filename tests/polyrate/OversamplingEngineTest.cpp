#include "polyrate/Oversampling.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using polyrate::OversamplingSettings;
using polyrate::PairInterleavedBuffer;
using Engine = polyrate::TOversampling<double>;

namespace
{
OversamplingSettings pluginSettings (std::uint32_t order, bool linearPhase)
{
    OversamplingSettings settings;
    settings.maxOrder = 5;
    settings.downChannelCount = 2;
    settings.upChannelCount = 2;
    settings.maxBlockLength = 128;
    settings.order = order;
    settings.linearPhase = linearPhase;
    settings.firBlockLength = 1024;
    settings.firTransitionPercent = 4.0;
    return settings;
}

// Two channels of a sum of sines below 0.75 of the Nyquist frequency: inside the pass band of
// every path, so a round trip must give it back unchanged but for the delay.
std::vector<std::vector<double>> bandLimitedNoise (std::size_t length, unsigned seed)
{
    constexpr double pi = 3.14159265358979323846;
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> frequency (0.0, 0.375), phase (0.0, 2 * pi);
    std::vector<std::vector<double>> channels (2, std::vector<double> (length, 0.0));

    for (auto& channel : channels)
    {
        for (int partial = 0; partial < 40; ++partial)
        {
            const auto f = frequency (generator), p = phase (generator);

            for (std::size_t i = 0; i < length; ++i)
                channel[i] += 0.025 * std::sin (2 * pi * f * (double) i + p);
        }
    }

    return channels;
}

// One round trip per block of `blockLength` frames, the up-sampled frames scaled by `gain` in
// place as the processor's shaper would change them; returns both output channels.
std::vector<std::vector<double>> roundTrip (Engine& engine, const std::vector<std::vector<double>>& input,
                                            std::uint32_t blockLength, double gain = 1.0,
                                            std::vector<std::uint32_t>* upCounts = nullptr)
{
    std::vector<std::vector<double>> output (2);
    std::vector<double> left (blockLength), right (blockLength);

    for (std::size_t offset = 0; offset + blockLength <= input[0].size(); offset += blockLength)
    {
        const double* channels[] = { input[0].data() + offset, input[1].data() + offset };
        const auto frames = engine.upSample (channels, blockLength);

        if (upCounts != nullptr)
            upCounts->push_back (frames);

        auto& raised = engine.upSampledOutput();

        for (std::uint32_t i = 0; i < 2 * raised.getNumFrames(); ++i)
            raised.getPair (0)[i] *= gain;

        engine.downSample (raised, blockLength);
        double* out[] = { left.data(), right.data() };
        EXPECT_TRUE (engine.downSampledOutput().deinterleave (out, 2, blockLength));
        output[0].insert (output[0].end(), left.begin(), left.end());
        output[1].insert (output[1].end(), right.begin(), right.end());
    }

    return output;
}
} // namespace

//==============================================================================
// Order 0 is a plain copy both ways, and there is no latency to report on either path.
TEST (OversamplingEngine, OrderZeroCopiesExactly)
{
    for (const bool linearPhase : { false, true })
    {
        Engine engine (pluginSettings (0, linearPhase));
        const auto input = bandLimitedNoise (512, 1);
        const double* channels[] = { input[0].data(), input[1].data() };

        EXPECT_EQ (engine.upSample (channels, 128), 128u);
        auto& raised = engine.upSampledOutput();
        ASSERT_EQ (raised.getNumFrames(), 128u);

        for (std::uint32_t j = 0; j < 128; ++j)
        {
            ASSERT_EQ (raised.getPair (0)[2 * j], input[0][j]);
            ASSERT_EQ (raised.getPair (0)[2 * j + 1], input[1][j]);
            raised.getPair (0)[2 * j] *= -3.0;
        }

        engine.downSample (raised, 128);
        const auto& lowered = engine.downSampledOutput();
        ASSERT_GE (lowered.getNumFrames(), 128u);

        for (std::uint32_t j = 0; j < 128; ++j)
        {
            ASSERT_EQ (lowered.getPair (0)[2 * j], -3.0 * input[0][j]);
            ASSERT_EQ (lowered.getPair (0)[2 * j + 1], input[1][j]);
        }

        EXPECT_EQ (engine.latencySamples(), 0u);
    }
}

// The minimum-phase path returns n * 2^k frames from the very first call, with no latency.
TEST (OversamplingEngine, MinimumPhaseReturnsTheFullFactorEveryCall)
{
    Engine engine (pluginSettings (1, false));
    const auto input = bandLimitedNoise (128 * 6, 2);

    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        engine.setOrder (order);
        std::vector<std::uint32_t> counts;
        roundTrip (engine, input, 128, 1.0, &counts);

        for (const auto count : counts)
            ASSERT_EQ (count, 128u << order) << "order " << order;

        EXPECT_EQ (engine.upSampledOutput().getNumFrames(), 128u << order);
        EXPECT_EQ (engine.latencySamples(), 0u);
    }
}

// The linear-phase round trip is the input delayed by exactly latencySamples: zeros until then,
// then the band-limited input within the filters' ripple. It holds for any block length, not
// just the one the latency was measured with, and the latency stays well under 700 samples.
TEST (OversamplingEngine, LinearPhaseRoundTripIsTheInputDelayedByTheReportedLatency)
{
    const auto input = bandLimitedNoise (128 * 80, 3);

    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        Engine probe (pluginSettings (order, true));
        const auto latency = probe.latencySamples();
        std::printf ("[ latency  ] order %u (x%-2u): %u input samples\n", order, 1u << order, latency);
        EXPECT_GT (latency, 0u);
        EXPECT_LE (latency, 700u);

        for (const std::uint32_t blockLength : { 128u, 37u, 512u })
        {
            SCOPED_TRACE ("order " + std::to_string (order) + ", blocks of " + std::to_string (blockLength));
            Engine engine (pluginSettings (order, true));
            ASSERT_EQ (engine.latencySamples(), latency);
            engine.setMaxBlockLength (std::max (128u, blockLength));
            std::vector<std::uint32_t> counts;
            const auto output = roundTrip (engine, input, blockLength, 1.0, &counts);

            EXPECT_LT (counts.front(), blockLength << order) << "the resamplers start empty";

            for (int c = 0; c < 2; ++c)
            {
                for (std::uint32_t i = 0; i < latency; ++i)
                    ASSERT_EQ (output[c][i], 0.0) << "frame " << i;

                ASSERT_NE (output[c][latency], 0.0);
                double worst = 0.0;

                // After the input's own switch-on transient has passed through the filters.
                for (std::size_t i = latency + 2048; i < output[c].size(); ++i)
                    worst = std::max (worst, std::abs (output[c][i] - input[c][i - latency]));

                EXPECT_LT (worst, 1.0e-6) << "channel " << c;
            }
        }
    }
}

// The pair-interleaved up output, which the linear-phase path fills straight from its converters
// within one converter run and through the resamplers' own buffers beyond it, is the plain
// output frame for frame, bit for bit, in every call.
TEST (OversamplingEngine, LinearPhaseUpOutputIsTheSameInEitherLayout)
{
    const auto input = bandLimitedNoise (3 * 1500, 11);

    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        for (const std::uint32_t blockLength : { 64u, 37u, 1500u })
        {
            SCOPED_TRACE ("order " + std::to_string (order) + ", blocks of " + std::to_string (blockLength));
            auto settings = pluginSettings (order, true);
            settings.maxBlockLength = blockLength;
            Engine interleaved (settings);
            settings.upOutputLayout = polyrate::SampleLayout::plain;
            Engine plain (settings);

            for (std::size_t offset = 0; offset + blockLength <= input[0].size(); offset += blockLength)
            {
                const double* channels[] = { input[0].data() + offset, input[1].data() + offset };
                const auto frames = interleaved.upSample (channels, blockLength);
                ASSERT_EQ (plain.upSample (channels, blockLength), frames);
                ASSERT_EQ (interleaved.upSampledOutput().getNumFrames(), frames);
                const auto* pair = interleaved.upSampledOutput().getPair (0);
                const auto& reference = plain.upSampledPlainOutput();

                for (std::uint32_t j = 0; j < frames; ++j)
                {
                    ASSERT_EQ (pair[2 * j], reference.getChannel (0)[j]) << "frame " << j << " at " << offset;
                    ASSERT_EQ (pair[2 * j + 1], reference.getChannel (1)[j]) << "frame " << j << " at " << offset;
                }
            }
        }
    }
}

// What a delay that follows every configuration must hold, known whatever the engine is set to.
TEST (OversamplingEngine, MaxLatencyIsTheLargestOverTheOrdersOnAnyPath)
{
    std::uint32_t largest = 0;

    for (std::uint32_t order = 1; order <= 5; ++order)
        largest = std::max (largest, Engine (pluginSettings (order, true)).latencySamples());

    for (const bool linearPhase : { false, true })
        for (std::uint32_t order = 0; order <= 5; ++order)
            EXPECT_EQ (Engine (pluginSettings (order, linearPhase)).maxLatencySamples(), largest)
                << "order " << order << (linearPhase ? ", linear phase" : ", minimum phase");
}

//==============================================================================
// Choosing the path it is already on, or switching at order 0, leaves every history alone: the
// output goes on exactly as if nothing had been called.
TEST (OversamplingEngine, SetLinearPhaseWithTheCurrentValueOrAtOrderZeroClearsNothing)
{
    const auto first = bandLimitedNoise (128 * 20, 4), second = bandLimitedNoise (128 * 20, 5);

    for (const bool linearPhase : { true, false })
    {
        SCOPED_TRACE (linearPhase ? "linear phase" : "minimum phase");
        Engine touched (pluginSettings (2, linearPhase)), untouched (pluginSettings (2, linearPhase));
        roundTrip (touched, first, 128);
        roundTrip (untouched, first, 128);

        touched.setLinearPhase (linearPhase);
        touched.setOrder (0);
        touched.setLinearPhase (! linearPhase);
        touched.setLinearPhase (linearPhase);
        touched.setOrder (2);
        untouched.setOrder (0);
        untouched.setOrder (2);

        EXPECT_TRUE (roundTrip (touched, second, 128) == roundTrip (untouched, second, 128));
    }
}

// A real switch clears the history of the path being entered (up) and of the path being left
// (down), so a path re-entered at the same order starts from silence, as in a new engine.
TEST (OversamplingEngine, SwitchingPathsRestartsTheEnteredPathFromSilence)
{
    const auto input = bandLimitedNoise (128 * 24, 6);

    for (const bool from : { false, true })
    {
        SCOPED_TRACE (from ? "linear to minimum and back" : "minimum to linear and back");
        Engine engine (pluginSettings (3, from));
        roundTrip (engine, input, 128);
        engine.setLinearPhase (! from);
        roundTrip (engine, input, 128);
        engine.setLinearPhase (from);

        Engine fresh (pluginSettings (3, from));
        EXPECT_TRUE (roundTrip (engine, input, 128) == roundTrip (fresh, input, 128));
    }
}

// The latency measurement runs a full-scale step through every FIR resampler. None of it may be
// left over when the linear-phase path is used for the first time, at any order.
TEST (OversamplingEngine, FirstUseOfTheLinearPhasePathStartsFromSilence)
{
    const std::vector<std::vector<double>> silence (2, std::vector<double> (128 * 30, 0.0));

    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        Engine switched (pluginSettings (order, false));
        switched.setLinearPhase (true);
        Engine startedLinear (pluginSettings (1, true));
        startedLinear.setOrder (order);

        for (auto* engine : { &switched, &startedLinear })
            for (const auto& channel : roundTrip (*engine, silence, 128))
                for (const auto sample : channel)
                    ASSERT_EQ (sample, 0.0) << "order " << order;
    }
}

// Whatever an order's FIR resamplers last heard stays out of the output when the linear-phase
// path comes back to that order: after a change of order on the path, and after a detour
// through the minimum-phase path at another order.
TEST (OversamplingEngine, LinearPhaseNeverReplaysOldAudio)
{
    const auto music = bandLimitedNoise (128 * 12, 8);
    const std::vector<std::vector<double>> silence (2, std::vector<double> (128 * 30, 0.0));

    const auto expectSilence = [&] (Engine& engine, const char* what)
    {
        for (const auto& channel : roundTrip (engine, silence, 128))
            for (const auto sample : channel)
                ASSERT_EQ (sample, 0.0) << what;
    };

    Engine engine (pluginSettings (2, true));
    roundTrip (engine, music, 128);
    engine.setOrder (3);
    expectSilence (engine, "order 2 to 3 on the linear-phase path");

    roundTrip (engine, music, 128);
    engine.setOrder (2);
    expectSilence (engine, "back to order 2");

    roundTrip (engine, music, 128);
    engine.setOrder (4);
    engine.setLinearPhase (false);
    engine.setOrder (2);
    engine.setLinearPhase (true);
    expectSilence (engine, "back to order 2 through the minimum-phase path");
}

//==============================================================================
// After setMaxBlockLength, blocks of that length go through every path without allocating, the
// filling phase of the FIR resamplers included.
TEST (OversamplingEngine, BlocksUpToTheMaxBlockLengthDoNotAllocate)
{
    if (! wavelith::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks unavailable in this build";

    for (const std::uint32_t blockLength : { 1024u, 2048u })
    {
        const auto input = bandLimitedNoise (blockLength, 7);
        const double* channels[] = { input[0].data(), input[1].data() };
        Engine engine (pluginSettings (1, true));
        engine.setMaxBlockLength (blockLength);

        for (const std::uint32_t order : { 0u, 1u, 3u, 5u })
        {
            for (const bool linearPhase : { true, false })
            {
                engine.setOrder (order);
                engine.setLinearPhase (linearPhase);
                wavelith::test::ScopedAllocationCounter counter;

                for (int block = 0; block < 12; ++block)
                {
                    engine.upSample (channels, blockLength);
                    engine.downSample (engine.upSampledOutput(), blockLength);
                }

                EXPECT_EQ (counter.getAllocations(), 0) << "blocks of " << blockLength << ", order " << order
                                                        << (linearPhase ? ", linear" : ", minimum");
                EXPECT_EQ (counter.getLocks(), 0);
            }
        }
    }
}
