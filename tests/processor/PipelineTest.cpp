/*
 * Tests the whole audio path, mostly by running two set-ups that must agree and comparing their
 * output sample by sample: dry against unshaped, fixed against varying blocks, whole against
 * chunked, poisoned against cleaned input. Parameters set before prepare are in force from the
 * first sample, while those set afterwards glide, so the order of set and prepare is part of each
 * test. The rest checks latency, silence and bypass, and that the audio callback neither allocates
 * nor locks.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace wavelith;

using wavelith::test::makeSignal;
using wavelith::test::ProcessorUnderTest;
using wavelith::test::StereoSignal;

namespace
{
struct Oversampling
{
    const char* name;
    int order;
    bool linearPhase;
};

// The tests pick entries by index: 0 to 5 are the minimum-phase orders 1x to 32x, and 6 to 10 are
// linear phase from 2x to 32x, so entry 8 is 8x linear. An entry inserted in the middle would
// silently change what they cover. The factor is 2 to the power of the order.
const Oversampling everyConfiguration[] = {
    { "1x", 0, false }, { "2x", 1, false }, { "4x", 2, false }, { "8x", 3, false }, { "16x", 4, false }, { "32x", 5, false },
    { "2x linear", 1, true }, { "4x linear", 2, true }, { "8x linear", 3, true }, { "16x linear", 4, true }, { "32x linear", 5, true },
};

void configure (ProcessorUnderTest& p, const Oversampling& oversampling)
{
    p.set ("Oversampling", (float) oversampling.order);
    p.set ("Linear-Phase-Oversampling", oversampling.linearPhase ? 1.0f : 0.0f);
}

// A curve that clearly bends: knot 12 pulled down, knot 10 with a steeper tangent.
void bendCurve (ProcessorUnderTest& p)
{
    p.set ("Y_k12_ch0", 0.7f);
    p.set ("Tangent_k12_ch0", 0.2f);
    p.set ("Tangent_k10_ch0", 1.6f);
}

// The set-up of the tests that compare two runs: the bent curve, partly wet, at 48 kHz.
void prepareBent (ProcessorUnderTest& p, const Oversampling& oversampling, float wet, int blockLength)
{
    // Everything is set before prepare, so both runs start with settled values and no glide can
    // hide or cause a difference.
    configure (p, oversampling);
    bendCurve (p);
    p.set ("Wet_ch0", wet);
    p.prepare (48000.0, blockLength);
}

void disableAllKnots (ProcessorUnderTest& p)
{
    for (int knot = 1; knot <= 15; ++knot)
        p.set ("enabled_k" + juce::String (knot), 0.0f);
}

void expectIdentical (const StereoSignal& a, const StereoSignal& b, const std::string& what)
{
    // The lengths must match first, because the loop indexes both signals by the length of the
    // first one. Samples are compared exactly, with no tolerance for rounding.
    ASSERT_EQ (a.getLength(), b.getLength());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getLength(); ++i)
            ASSERT_EQ (a.channels[c][(size_t) i], b.channels[c][(size_t) i]) << what << ", channel " << c << ", sample " << i;
}

double maxAbs (const StereoSignal& s)
{
    double m = 0.0;

    for (const auto& channel : s.channels)
        for (auto v : channel)
            m = std::max (m, std::abs (v));

    return m;
}
} // namespace

TEST (Pipeline, SettledFullyDryIsTheDryPathExactlyAndTheMeterReadsZero)
{
    const auto input = makeSignal (6000);

    for (const auto& oversampling : { everyConfiguration[0], everyConfiguration[3], everyConfiguration[8] })
        for (const bool midSide : { false, true })
        {
            // The same input through an unshaped, fully wet path is what the dry engine gives.
            ProcessorUnderTest dry, reference;
            configure (dry, oversampling);
            configure (reference, oversampling);
            // The dry instance gets gains and a bent curve that would be plainly audible on the
            // wet path. At 0 % wet none of them may show, so its output has to equal that of a
            // reference without gains or knots.
            dry.set ("Wet_ch0", 0.0f);
            dry.set ("Input-Gain_ch0", 6.0f);
            dry.set ("Output-Gain_ch0", -9.0f);
            bendCurve (dry);
            disableAllKnots (reference);

            for (auto* p : { &dry, &reference })
            {
                p->set ("Mid-Side", midSide ? 1.0f : 0.0f);
                p->prepare (48000.0, 500);
            }

            const auto what = std::string (oversampling.name) + (midSide ? ", mid/side" : "");
            expectIdentical (dry.process (input, 500), reference.process (input, 500), what);
            // The meters must read exactly 0 on both channels even though gains of +6 and -9 dB
            // are set, because none of the wet signal is heard.
            EXPECT_EQ (dry.processor.gainMeterDb[0].load(), 0.0f) << what;
            EXPECT_EQ (dry.processor.gainMeterDb[1].load(), 0.0f) << what;
        }
}

TEST (Pipeline, FullyWetBlendsNoDrySignal)
{
    // One knot at the origin with a flat tangent: the curve is 0 everywhere.
    for (const auto& oversampling : { everyConfiguration[0], everyConfiguration[2], everyConfiguration[7] })
    {
        ProcessorUnderTest p;
        configure (p, oversampling);
        disableAllKnots (p);
        p.set ("enabled_k8", 1.0f);
        p.set ("Tangent_k8_ch0", 0.0f);
        p.prepare (48000.0, 256);

        // Since the curve returns 0 for whatever goes in, a sample other than 0 could only come
        // from the dry signal.
        EXPECT_EQ (maxAbs (p.process (makeSignal (4096), 256)), 0.0) << oversampling.name;
    }
}

TEST (Pipeline, WithoutKnotsTheSignalIsOnlyResampled)
{
    const auto input = makeSignal (5000);

    for (const auto& oversampling : { everyConfiguration[2], everyConfiguration[7] })
    {
        ProcessorUnderTest p;
        configure (p, oversampling);
        disableAllKnots (p);
        p.prepare (48000.0, 250);
        const auto output = p.process (input, 250);

        // An engine of our own, run the same way, gives the same samples.
        auto settings = WavelithAudioProcessor::makeOversamplingSettings();
        polyrate::TOversampling<double> engine (settings);
        engine.setLinearPhase (oversampling.linearPhase);
        engine.setOrder ((std::uint32_t) oversampling.order);
        // The same block length as the processor's prepare call, and the loop below feeds the
        // engine the same blocks, so both see an identical sequence.
        engine.setMaxBlockLength (250);

        for (int position = 0; position < input.getLength(); position += 250)
        {
            const double* block[] = { input.channels[0].data() + position, input.channels[1].data() + position };

            // A linear-phase engine can return no frames while its filters fill. The processor
            // must then put out silence for the block, and there is nothing to down-sample.
            if (engine.upSample (block, 250) == 0)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 250; ++i)
                        ASSERT_EQ (output.channels[c][(size_t) (position + i)], 0.0) << oversampling.name;

                continue;
            }

            engine.downSample (engine.upSampledOutput(), 250);
            // The pair holds both channels interleaved, so channel c of frame i is at 2 * i + c:
            // frame 3 of the right channel is element 7.
            const auto* frames = engine.downSampledOutput().getPair (0);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 250; ++i)
                    ASSERT_EQ (output.channels[c][(size_t) (position + i)], frames[2 * i + c]) << oversampling.name << ", sample " << position + i;
        }
    }
}

TEST (Pipeline, MidSideWithAnIdentityCurveSoundsLikeLeftRight)
{
    const auto input = makeSignal (4000);

    for (const auto& oversampling : { everyConfiguration[0], everyConfiguration[3] })
    {
        ProcessorUnderTest leftRight, midSide;
        midSide.set ("Mid-Side", 1.0f);

        for (auto* p : { &leftRight, &midSide })
        {
            configure (*p, oversampling);
            p->set ("Symmetry_ch0", 0.0f);
            p->prepare (44100.0, 128);
        }

        const auto a = leftRight.process (input, 128);
        const auto b = midSide.process (input, 128);

        // Going to mid/side and back is exact in theory but rounds in practice, so this needs a
        // tolerance where other tests demand equality.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getLength(); ++i)
                ASSERT_NEAR (a.channels[c][(size_t) i], b.channels[c][(size_t) i], 1.0e-12) << oversampling.name << ", sample " << i;
    }
}

TEST (Pipeline, ChangingTheBlockLengthEveryBlockChangesNoSample)
{
    const auto input = makeSignal (20000);
    // 700 and 1024 are longer than the 512 frames given to prepare, so the processor must also
    // cope with blocks beyond the announced length.
    const std::vector<int> oddLengths { 1, 700, 3, 64, 511, 2, 1024, 17, 300 };

    for (const auto& oversampling : { everyConfiguration[0], everyConfiguration[1], everyConfiguration[5] })
    {
        ProcessorUnderTest fixed, varying;

        for (auto* p : { &fixed, &varying })
            prepareBent (*p, oversampling, 60.0f, 512);

        expectIdentical (fixed.process (input, 512), varying.process (input, oddLengths), oversampling.name);
    }

    // The linear-phase path works with any block lengths too; its output is the delayed input
    // (a signal well inside the pass band, so the filters leave it as it is).
    ProcessorUnderTest p;
    configure (p, everyConfiguration[8]);
    p.prepare (48000.0, 512);
    const auto sines = makeSignal (20000, 0.7, 1, 0.0);
    const auto output = p.process (sines, oddLengths);
    const auto latency = p.processor.getLatencySamples();
    ASSERT_GT (latency, 0);

    // The first 4000 samples are left out so that the start of the stream does not count. This
    // also keeps i - latency from going negative, as long as the latency is no more than 4000. The
    // filters are not perfectly flat, hence the tolerance.
    for (int c = 0; c < 2; ++c)
        for (int i = 4000; i < input.getLength(); ++i)
            ASSERT_NEAR (output.channels[c][(size_t) i], sines.channels[c][(size_t) (i - latency)], 1.0e-6) << "sample " << i;
}

TEST (Pipeline, ChunkingTheEnginesChangesNoSample)
{
    // Glides that start with the first block (set after prepare) and run across chunk and block
    // boundaries; on the linear-phase path the first chunks of the first block up-sample
    // nothing. Later the wet amount swings to 100 % or 0 %, and a long block ends that glide
    // inside it.
    struct Case
    {
        Oversampling oversampling;
        bool midSide;
        float wetLater;
    };

    const Case cases[] = {
        { everyConfiguration[0], false, 100.0f },
        { everyConfiguration[3], true, 100.0f },
        { everyConfiguration[5], false, 0.0f },
        { everyConfiguration[6], false, 100.0f },
        { everyConfiguration[10], true, 0.0f },
    };

    const auto input = makeSignal (8000);
    const std::vector<int> blockLengths { 4096, 1000, 7, 2500, 333 };

    for (const auto& testCase : cases)
    {
        const auto render = [&] (int maximumChunkLength)
        {
            ProcessorUnderTest p;
            // Set before prepare, so that the chunk length is already in place when the engines
            // are prepared.
            p.processor.setMaximumChunkLength (maximumChunkLength);
            configure (p, testCase.oversampling);
            p.set ("Mid-Side", testCase.midSide ? 1.0f : 0.0f);
            p.set ("Smoothing-Time", 20.0f);
            p.prepare (48000.0, 4096);

            // If these came before prepare they would be snapped to their targets, and no glide
            // would cross a chunk boundary.
            bendCurve (p);
            p.set ("Wet_ch0", 60.0f);
            p.set ("Input-Gain_ch0", 4.0f);
            p.set ("Output-Gain_ch0", -3.0f);
            auto output = p.process (input, blockLengths);

            // The same processor carries on with its filters and smoothers as they are, so this
            // second pass starts from the 60 % mix and not from a fresh state.
            p.set ("Wet_ch0", testCase.wetLater);
            const auto rest = p.process (input, blockLengths);

            for (int c = 0; c < 2; ++c)
                output.channels[c].insert (output.channels[c].end(), rest.channels[c].begin(), rest.channels[c].end());

            return std::make_pair (output, p.processor.gainMeterDb[0].load());
        };

        // Chunks as long as the longest block: the engines see every block in one piece.
        const auto whole = render (4096);
        const auto what = std::string (testCase.oversampling.name) + (testCase.midSide ? ", mid/side" : "")
                        + ", wet later " + std::to_string ((int) testCase.wetLater);

        // 100 does not divide the block lengths evenly: 4096 frames make 40 full chunks and one of
        // 96. The block of 7 is shorter than a single chunk. The meter value must match exactly as
        // well.
        for (const int chunkLength : { WavelithAudioProcessor::defaultChunkLength, 100 })
        {
            const auto chunked = render (chunkLength);
            expectIdentical (whole.first, chunked.first, what + ", chunks of " + std::to_string (chunkLength));
            EXPECT_EQ (whole.second, chunked.second) << what << ", chunks of " << chunkLength;
        }
    }
}

TEST (Pipeline, LinearPhaseStartsSilentAndThenDelaysByTheReportedLatency)
{
    for (int order = 1; order <= 5; ++order)
    {
        ProcessorUnderTest p;
        configure (p, { "linear", order, true });
        p.prepare (96000.0, 64);

        const auto latency = p.processor.getLatencySamples();
        ASSERT_EQ ((std::uint32_t) latency, p.processor.getWetOversampling().latencySamples());
        ASSERT_GT (latency, 0);

        // Impulses far apart: each comes out `latency` samples later. (The converters' stream
        // begins at the first input sample, so an impulse right there loses its pre-ringing.)
        StereoSignal input;
        input.channels[0].assign (8192, 0.0);
        input.channels[1].assign (8192, 0.0);

        // The impulses fall at 1024, 3072, 5120 and 7168. The channels differ in sign and size, so
        // swapped or mixed channels would show.
        for (int i = 1024; i < 8192; i += 2048)
        {
            input.channels[0][(size_t) i] = 0.5;
            input.channels[1][(size_t) i] = -0.25;
        }

        const auto output = p.process (input, 64);

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < latency; ++i)
                ASSERT_EQ (output.channels[c][(size_t) i], 0.0) << "order " << order << ": silent while the filters fill";

            for (int i = 1024; i < 8192; i += 2048)
            {
                // The search runs from one impulse to the next and is clamped at the end of the
                // signal. It compares absolute values, since the peak on channel 1 is negative.
                const auto peak = std::max_element (output.channels[c].begin() + i, output.channels[c].begin() + juce::jmin (8192, i + 2048),
                                                    [] (double a, double b) { return std::abs (a) < std::abs (b); });
                EXPECT_EQ (peak - output.channels[c].begin(), i + latency) << "order " << order << ", channel " << c;
                // Only the position must be exact. The filters spread an impulse over its
                // neighbours, so its height may differ a little from the input.
                EXPECT_NEAR (*peak, input.channels[c][(size_t) i], 0.02) << "order " << order;
            }
        }
    }
}

TEST (Pipeline, DenormalInputIsTreatedAsZero)
{
    StereoSignal input;
    input.channels[0].assign (4096, 1.0e-310);
    input.channels[1].assign (4096, -3.0e-320);

    // Fully wet tests the shaped path alone, while 40 % lets the dry path in too, so both have to
    // turn these values into true zeros.
    for (const float wet : { 100.0f, 40.0f })
    {
        ProcessorUnderTest p;
        configure (p, everyConfiguration[2]);
        p.set ("Wet_ch0", wet);
        p.prepare (48000.0, 512);
        EXPECT_EQ (maxAbs (p.process (input, 512)), 0.0) << "wet " << wet;
    }
}

TEST (Pipeline, NonFiniteInputIsSilenceAndPoisonsNothing)
{
    auto poisoned = makeSignal (8000);
    auto clean = poisoned;

    // 10 lies in the first block, 1500 and 1501 are adjacent and 4000 comes much later. Channel 1
    // gets +infinity at the even positions and -infinity at 1501.
    for (const int i : { 10, 1500, 1501, 4000 })
    {
        poisoned.channels[0][(size_t) i] = std::numeric_limits<double>::quiet_NaN();
        poisoned.channels[1][(size_t) i] = i % 2 == 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        clean.channels[0][(size_t) i] = 0.0;
        clean.channels[1][(size_t) i] = 0.0;
    }

    for (const auto& oversampling : { everyConfiguration[0], everyConfiguration[4], everyConfiguration[9] })
    {
        ProcessorUnderTest a, b;

        for (auto* p : { &a, &b })
            prepareBent (*p, oversampling, 70.0f, 400);

        // Exact equality shows that a bad sample counts as 0 and leaves nothing behind: a NaN that
        // got into a filter or a smoother would spoil the samples after it.
        expectIdentical (a.process (poisoned, 400), b.process (clean, 400), oversampling.name);
        EXPECT_TRUE (std::isfinite (a.processor.gainMeterDb[0].load()));
    }
}

TEST (Pipeline, BypassedAudioIsDelayedByTheReportedLatency)
{
    for (const auto& oversampling : { everyConfiguration[3], everyConfiguration[8] })
    {
        ProcessorUnderTest p;
        configure (p, oversampling);
        p.prepare (48000.0, 256);

        const auto input = makeSignal (4096);
        auto output = input;
        const auto latency = p.processor.getLatencySamples();
        juce::MidiBuffer midi;

        for (int position = 0; position < input.getLength(); position += 256)
        {
            // The buffer refers to the signal's own memory, so the bypass works in place and
            // overwrites the copied input with the delayed output.
            double* channels[] = { output.channels[0].data() + position, output.channels[1].data() + position };
            juce::AudioBuffer<double> block (channels, 2, 256);
            p.processor.processBlockBypassed (block, midi);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getLength(); ++i)
                ASSERT_EQ (output.channels[c][(size_t) i], i < latency ? 0.0 : input.channels[c][(size_t) (i - latency)])
                    << oversampling.name << ", sample " << i;
    }
}

TEST (Pipeline, PrepareSnapsEverySmoothedValueSoNothingFadesIn)
{
    const auto input = makeSignal (1024);
    ProcessorUnderTest smoothed, immediate;

    for (auto* p : { &smoothed, &immediate })
    {
        p->set ("Wet_ch0", 35.0f);
        p->set ("Input-Gain_ch0", 7.5f);
        p->set ("Output-Gain_ch0", -4.0f);
        p->set ("Y_k12_ch0", 0.5f);
        p->set ("Oversampling", 2.0f);
    }

    // The smoothing time is the only difference between the two. If prepare left a value gliding,
    // the slow instance would ramp through the block while the other jumped to the target.
    smoothed.set ("Smoothing-Time", 500.0f);
    immediate.set ("Smoothing-Time", 0.0f);

    for (auto* p : { &smoothed, &immediate })
        p->prepare (48000.0, 1024);

    expectIdentical (smoothed.process (input, 1024), immediate.process (input, 1024), "first block");
}

TEST (Pipeline, AudioCallbackNeitherAllocatesNorLocks)
{
    if (! wavelith::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks are not available in sanitizer builds";

    // Host blocks shorter and longer than a chunk, one of them longer than the host announced.
    constexpr int preparedLength = 700;
    const int blockLengths[] = { 333, preparedLength, 1, 2 * preparedLength };
    const auto input = makeSignal (2 * preparedLength);

    struct Mix { const char* name; float wet; };
    const Mix mixes[] = { { "fully wet", 100.0f }, { "mixed", 50.0f }, { "fully dry", 0.0f } };

    for (const auto& oversampling : everyConfiguration)
        for (const auto& mix : mixes)
            for (const bool midSide : { false, true })
            {
                ProcessorUnderTest p;
                configure (p, oversampling);
                p.set ("Wet_ch0", mix.wet);
                p.set ("Mid-Side", midSide ? 1.0f : 0.0f);
                p.prepare (48000.0, preparedLength);

                auto block = input;
                double* channels[] = { block.channels[0].data(), block.channels[1].data() };
                juce::MidiBuffer midi;

                juce::AudioBuffer<float> floats (2, 2 * preparedLength);

                for (int round = 0; round < 40; ++round)
                {
                    // Each length serves two rounds in a row, an even one in double and an odd one
                    // in float: rounds 0 and 1 use 333 frames, 2 and 3 use 700, 4 and 5 use 1, and
                    // 6 and 7 use 1400. 40 rounds go through the list five times.
                    const auto blockLength = blockLengths[(round / 2) % 4];
                    juce::AudioBuffer<double> buffer (channels, 2, blockLength);
                    // The last argument keeps the memory obtained for the longest block, so
                    // changing the length does not reallocate.
                    floats.setSize (2, blockLength, false, false, true);

                    // Every third block follows a change of the knots and the smoothed values, so
                    // that blocks which read them run as well as blocks which reuse the last reading.
                    if (round % 3 == 0)
                    {
                        p.set ("Y_k8_ch0", -0.01f * (float) round);
                        p.set ("Input-Gain_ch0", 0.1f * (float) round);
                        p.set ("Smoothing-Time", (float) round);
                    }

                    // Hosts use either precision; the float entry point converts through a
                    // buffer sized by prepareToPlay.
                    wavelith::test::ScopedAllocationCounter counter;

                    // The counter is created just before the call, after the buffers are built and
                    // the parameters set, so only the work of processBlock is measured.
                    if (round % 2 == 0)
                        p.processor.processBlock (buffer, midi);
                    else
                        p.processor.processBlock (floats, midi);

                    ASSERT_EQ (counter.getAllocations(), 0) << oversampling.name << ", " << mix.name << (midSide ? ", mid/side" : "")
                                                            << ", block " << round << " of " << blockLength << " frames";
                    ASSERT_EQ (counter.getLocks(), 0) << oversampling.name << ", " << mix.name << ", block " << round;
                }
            }
}
