// The whole audio path of one host block: our processor against the usual framework chain (two
// juce::dsp::Oversampling polyphase IIR oversamplers, wet and dry, around the same shaper).
//
// Reported per run: ns per input frame (ns_per_frame) and the percentage of one core that real
// time at 48 kHz takes (core_percent_48k). Times are measured per block (manual time).

#include "dsp/SplineShaper.h"
#include "processor/WavelithAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr int blockLength = 512;
constexpr double sampleRate = 48000.0;

void setPlain (WavelithAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.valueTreeState->getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Knots 8, 10, 12 are on by default; 15 knots enables them all, spread along a soft curve.
void configureKnots (WavelithAudioProcessor& processor, int numKnots)
{
    if (numKnots == 15)
        for (int n = 1; n <= 15; ++n)
        {
            setPlain (processor, "enabled_k" + juce::String (n), 1.0f);
            const auto x = -2.0f + (float) n / 4.0f;
            setPlain (processor, "Y_k" + juce::String (n) + "_ch0", std::tanh (1.5f * x) * 0.9f);
        }
    else
        setPlain (processor, "Y_k12_ch0", 0.7f);
}

enum class Material { music, denormals, huge, loudSquare };

juce::AudioBuffer<double> makeInput (Material material = Material::music)
{
    juce::AudioBuffer<double> buffer (2, blockLength);
    juce::Random random (42);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockLength; ++i)
        {
            double v = 0.6 * std::sin (0.031 * (c + 1) * i) + 0.1 * (random.nextDouble() - 0.5);

            if (material == Material::denormals)
                v = (i % 2 == 0 ? 1.0 : -1.0) * 2.0e-310;
            else if (material == Material::huge)
                v = (i % 2 == 0 ? 1.0 : -1.0) * 1.0e30;
            else if (material == Material::loudSquare)
                v = (i / 32) % 2 == 0 ? 1.0 : -1.0;

            buffer.setSample (c, i, v);
        }

    return buffer;
}

/** Times one block per iteration and reports ns per input frame and the share of one core that
    real time at 48 kHz needs.
*/
template <typename ProcessBlock>
void timeBlocks (benchmark::State& state, ProcessBlock&& processBlock)
{
    double total = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processBlock();
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        total += seconds;
    }

    const auto frames = (double) state.iterations() * blockLength;
    state.counters["ns_per_frame"] = 1.0e9 * total / frames;
    state.counters["core_percent_48k"] = 100.0 * total / (frames / sampleRate);
}

// Arguments: order, linear phase (0/1), knots (3/15), wet percent (50/100).
void ourProcessor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    WavelithAudioProcessor processor;
    setPlain (processor, "Oversampling", (float) state.range (0));
    setPlain (processor, "Linear-Phase-Oversampling", (float) state.range (1));
    configureKnots (processor, (int) state.range (2));
    setPlain (processor, "Wet_ch0", (float) state.range (3));

    if ((Material) state.range (4) != Material::music)
    {
        setPlain (processor, "Input-Gain_ch0", 48.0f);

        for (int n = 1; n <= 15; ++n)
            setPlain (processor, "Tangent_k" + juce::String (n) + "_ch0", 20.0f);
    }

    processor.setRateAndBufferSizeDetails (sampleRate, blockLength);
    processor.prepareToPlay (sampleRate, blockLength);

    const auto input = makeInput ((Material) state.range (4));
    juce::AudioBuffer<double> buffer (2, blockLength);
    juce::MidiBuffer midi;

    timeBlocks (state, [&]
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}

// The framework way: a dry copy, smoothed gains, two polyphase IIR oversamplers (max quality),
// the same shaper on every oversampled frame, then the blend.
void frameworkChain (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto order = (size_t) state.range (0);
    const auto numKnots = (int) state.range (2);
    const auto wet = (double) state.range (3) * 0.01;

    WavelithAudioProcessor parameterSource;
    configureKnots (parameterSource, numKnots);
    auto shaper = SplineShaper::create();
    const auto n = parameterSource.parameters.spline->updateTargets (*shaper);
    shaper->snapToTargets();
    shaper->symmetryFlags = Double2 (1.0, 1.0);
    shaper->smoothingCoefficient = Double2 (0.999, 0.999);

    using Oversampler = juce::dsp::Oversampling<double>;
    Oversampler wetOversampler (2, order, Oversampler::filterHalfBandPolyphaseIIR, true, false);
    Oversampler dryOversampler (2, order, Oversampler::filterHalfBandPolyphaseIIR, true, false);
    wetOversampler.initProcessing (blockLength);
    dryOversampler.initProcessing (blockLength);

    juce::SmoothedValue<double> inputGain (1.0), outputGain (1.0), wetAmount (wet);
    for (auto* v : { &inputGain, &outputGain, &wetAmount })
        v->reset (sampleRate, 0.05);

    const auto input = makeInput();
    juce::AudioBuffer<double> buffer (2, blockLength), dry (2, blockLength);

    timeBlocks (state, [&]
    {
        buffer.makeCopyOf (input, true);
        dry.makeCopyOf (buffer, true);

        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getWritePointer (1);

        for (int i = 0; i < blockLength; ++i)
        {
            const auto g = inputGain.getNextValue();
            l[i] *= g;
            r[i] *= g;
        }

        juce::dsp::AudioBlock<double> wetBlock (buffer), dryBlock (dry);
        auto up = wetOversampler.processSamplesUp (wetBlock);
        auto* ul = up.getChannelPointer (0);
        auto* ur = up.getChannelPointer (1);

        for (size_t i = 0; i < up.getNumSamples(); ++i)
        {
            const auto y = shaper->processFrame (Double2 (ul[i], ur[i]), n);
            ul[i] = y[0];
            ur[i] = y[1];
        }

        wetOversampler.processSamplesDown (wetBlock);
        dryOversampler.processSamplesUp (dryBlock);
        dryOversampler.processSamplesDown (dryBlock);

        const auto* dl = dry.getReadPointer (0);
        const auto* dr = dry.getReadPointer (1);

        for (int i = 0; i < blockLength; ++i)
        {
            const auto g = outputGain.getNextValue();
            const auto w = wetAmount.getNextValue();
            l[i] = (g * l[i] - dl[i]) * w + dl[i];
            r[i] = (g * r[i] - dr[i]) * w + dr[i];
        }

        benchmark::DoNotOptimize (l);
    });
}

//==============================================================================
// The hand-over of the shaper input's span to the curve view, against the whole block it is
// part of, at 1x (where it weighs most): both timed in the same iterations, the share reported
// as span_percent_of_block (goal: below 1).
void inputSpanShare (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    WavelithAudioProcessor processor;
    setPlain (processor, "Oversampling", 0.0f);
    configureKnots (processor, 3);
    processor.setRateAndBufferSizeDetails (sampleRate, blockLength);
    processor.prepareToPlay (sampleRate, blockLength);

    const auto input = makeInput();
    juce::AudioBuffer<double> buffer (2, blockLength);
    juce::MidiBuffer midi;
    InputSpan span;
    double spanSeconds = 0.0;

    timeBlocks (state, [&]
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        const auto start = std::chrono::steady_clock::now();
        span.measure (0, input.getReadPointer (0), blockLength);
        span.measure (1, input.getReadPointer (1), blockLength);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (span.take (0));

        // Less what reading the clock twice costs by itself.
        const auto clockStart = std::chrono::steady_clock::now();
        const auto clockEnd = std::chrono::steady_clock::now();
        spanSeconds += std::chrono::duration<double> ((end - start) - (clockEnd - clockStart)).count();
    });

    const auto blockSeconds = state.counters["ns_per_frame"] * 1.0e-9 * (double) state.iterations() * blockLength;
    state.counters["span_percent_of_block"] = 100.0 * spanSeconds / blockSeconds;
    state.counters["goal_percent"] = 1.0;
}

void arguments (benchmark::internal::Benchmark* b, bool withLinearPhase)
{
    b->ArgNames ({ "order", "linear", "knots", "wet", "material" });

    for (int order = 0; order <= 5; ++order)
        for (int linear = 0; linear <= (withLinearPhase ? 1 : 0); ++linear)
            for (int knots : { 3, 15 })
                for (int wet : { 50, 100 })
                    if (! (linear == 1 && order == 0))
                        b->Args ({ order, linear, knots, wet, (int) Material::music });
}

// Pathological material against music, at a heavy setting: denormal runs, 1e30, and a
// full-scale square wave at +48 dB into knots with tangent 20 (set below).
void extremeArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "order", "linear", "knots", "wet", "material" });

    for (int material = 0; material <= 3; ++material)
        b->Args ({ 3, 0, 15, 100, material });
}
} // namespace

BENCHMARK (ourProcessor)->Apply ([] (auto* b) { arguments (b, true); })->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (frameworkChain)->Apply ([] (auto* b) { arguments (b, false); })->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (inputSpanShare)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (ourProcessor)->Name ("extremeMaterial")->Apply (extremeArguments)->UseManualTime()->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
