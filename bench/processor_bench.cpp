// The whole audio path of one host block: our processor against the usual framework chain (two
// juce::dsp::Oversampling polyphase IIR oversamplers, wet and dry, around the same shaper, called
// through the same entry point with the same glide rules as in the processor).
//
// Reported per run: ns per input frame (ns_per_frame) and the percentage of one core that real
// time at 48 kHz takes (core_percent_48k). Times are measured per block (manual time). After the
// run a table sets our processor beside the chain; given --baseline=FILE (the JSON output,
// --benchmark_out, of an earlier build's run) it also sets every setting of ours beside that
// build's, with the goals of the 8x, 15-knot settings.

#include "dsp/SplineShaper.h"
#include "processor/WavelithAudioProcessor.h"

#include "dsp/GainRamp.h"
#include "dsp/SmoothingCoefficients.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <limits>
#include <iomanip>
#include <juce_dsp/juce_dsp.h>
#include <map>
#include <vector>

using namespace wavelith;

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
// the shaper on the oversampled frames, then the blend. The shaper runs as in our processor:
// targets loaded every block, the knot coefficient of the order and the symmetry of the
// parameters, processBuffer on interleaved frames (the copies in and out of the oversampler's
// channels are the cost of that entry point here).
void frameworkChain (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto order = (size_t) state.range (0);
    const auto numKnots = (int) state.range (2);
    const auto wet = (double) state.range (3) * 0.01;

    WavelithAudioProcessor parameterSource;
    configureKnots (parameterSource, numKnots);
    auto& parameters = parameterSource.parameters;
    auto shaper = SplineShaper::create();
    parameters.spline->updateTargets (*shaper);
    shaper->snapToTargets();

    const auto knotCoefficient = knotAlpha (sampleRate, 0.001 * (double) parameters.smoothingTime->get(), (int) order);
    shaper->smoothingCoefficient = Double2 (knotCoefficient, knotCoefficient);
    const auto symmetric = [&] (int c) { return parameters.symmetry.getChannel (c).getParameter()->getValue() != 0.0f ? 1.0 : 0.0; };
    shaper->symmetryFlags = Double2 (symmetric (0), symmetric (1));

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
    std::vector<double> frames ((size_t) (2 * blockLength) << order);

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
        const auto numUpSampled = up.getNumSamples();

        for (size_t i = 0; i < numUpSampled; ++i)
        {
            frames[2 * i] = ul[i];
            frames[2 * i + 1] = ur[i];
        }

        const auto n = parameters.spline->updateTargets (*shaper);
        shaper->processBuffer (frames.data(), (std::uint32_t) numUpSampled, n);

        for (size_t i = 0; i < numUpSampled; ++i)
        {
            ul[i] = frames[2 * i];
            ur[i] = frames[2 * i + 1];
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
// The peer of the span measured in the input gain's ramp: a pass of its own over the ramped
// block, with independent lanes (one running minimum would wait on itself at every sample).
void spanPass (const double* samples, std::uint32_t n, double& low, double& high)
{
    const auto infinity = std::numeric_limits<double>::infinity();
    Double2 lows[4], highs[4];

    for (int k = 0; k < 4; ++k)
    {
        lows[k] = Double2 (infinity);
        highs[k] = Double2 (-infinity);
    }

    std::uint32_t i = 0;

    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 4; ++k)
        {
            const auto x = Double2::load (samples + i + 2 * k);
            lows[k] = min (x, lows[k]);
            highs[k] = max (x, highs[k]);
        }

    const auto l = min (min (lows[0], lows[1]), min (lows[2], lows[3]));
    const auto h = max (max (highs[0], highs[1]), max (highs[2], highs[3]));
    low = std::min (l[0], l[1]);
    high = std::max (h[0], h[1]);

    for (; i < n; ++i)
    {
        low = std::min (low, samples[i]);
        high = std::max (high, samples[i]);
    }
}

// The hand-over of the shaper input's span to the curve view, against the whole 1x block it is
// part of (where it weighs most), all timed in the same iterations in turns:
//   span_in_ramp_percent  what measuring the span in the input gain's ramp adds to the ramp
//                         (the processor's way)
//   span_pass_percent     a pass of its own over the ramped block (the way before)
// Goal: below 1.
void inputSpanShare (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    WavelithAudioProcessor processor;
    setPlain (processor, "Oversampling", 0.0f);
    configureKnots (processor, 3);
    processor.setRateAndBufferSizeDetails (sampleRate, blockLength);
    processor.prepareToPlay (sampleRate, blockLength);

    const auto input = makeInput();
    juce::AudioBuffer<double> buffer (2, blockLength), plain (2, blockLength), measured (2, blockLength);
    juce::MidiBuffer midi;
    const auto alpha = gainAlpha (sampleRate, 0.05);
    // Per iteration, so that a block the scheduler cut into counts as little as it should.
    std::vector<double> blockSeconds, plainSeconds, measuredSeconds, passSeconds;
    std::int64_t turn = 0;

    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [] (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); };

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        auto start = Clock::now();
        processor.processBlock (buffer, midi);
        const auto seconds = secondsSince (start);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.SetIterationTime (seconds);
        blockSeconds.push_back (seconds);

        // The ramp settled at unity, as at the default input gain: it still takes every step.
        const auto timePlain = [&]
        {
            plain.makeCopyOf (input, true);
            Double2 gain (1.0);
            const auto t = Clock::now();
            rampGain (plain.getWritePointer (0), plain.getWritePointer (1), blockLength, gain, Double2 (1.0), alpha);
            plainSeconds.push_back (secondsSince (t));
            benchmark::DoNotOptimize (plain.getReadPointer (0));
        };

        const auto timeMeasured = [&]
        {
            measured.makeCopyOf (input, true);
            Double2 gain (1.0);
            LaneSpan span;
            const auto t = Clock::now();
            rampGain (measured.getWritePointer (0), measured.getWritePointer (1), blockLength, gain, Double2 (1.0), alpha, span);
            measuredSeconds.push_back (secondsSince (t));
            benchmark::DoNotOptimize (span);
        };

        if (turn++ % 2 == 0)
        {
            timePlain();
            timeMeasured();
        }
        else
        {
            timeMeasured();
            timePlain();
        }

        double low0, high0, low1, high1;
        start = Clock::now();
        spanPass (plain.getReadPointer (0), blockLength, low0, high0);
        spanPass (plain.getReadPointer (1), blockLength, low1, high1);
        passSeconds.push_back (secondsSince (start));
        benchmark::DoNotOptimize (low0 + high0 + low1 + high1);
    }

    const auto median = [] (std::vector<double> values)
    {
        std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) (values.size() / 2), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };

    // The clock's own cost cancels between the two ramps; the pass loses it here.
    std::vector<double> clockSeconds;

    for (int i = 0; i < 1001; ++i)
        clockSeconds.push_back (secondsSince (Clock::now()));

    const auto block = median (blockSeconds);
    state.counters["ns_per_frame"] = 1.0e9 * block / blockLength;
    state.counters["span_in_ramp_percent"] = 100.0 * (median (measuredSeconds) - median (plainSeconds)) / block;
    state.counters["span_pass_percent"] = 100.0 * (median (passSeconds) - median (clockSeconds)) / block;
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

namespace
{
/** ns_per_frame of every run: the median of the repetitions where there are several. */
using Figures = std::map<std::string, double>;

void collect (Figures& figures, const std::string& name, bool isMedian, bool isIteration, double nsPerFrame)
{
    if (isMedian || (isIteration && figures.count (name) == 0))
        figures[name] = nsPerFrame;
}

/** The figures of an earlier run's JSON output (--benchmark_out), or none when it cannot be read. */
Figures readBaseline (const juce::String& path)
{
    Figures figures;
    const auto json = juce::JSON::parse (juce::File::getCurrentWorkingDirectory().getChildFile (path));

    if (const auto* runs = json["benchmarks"].getArray())
        for (const auto& run : *runs)
            collect (figures, run["run_name"].toString().toStdString(), run["aggregate_name"].toString() == "median",
                     run["run_type"].toString() == "iteration", (double) run["ns_per_frame"]);

    return figures;
}

/** The console output, then per setting our processor beside the framework chain and, with a
    baseline, beside the earlier build, each as a speed-up (how many times less time ours takes).
*/
class SideBySideReporter : public benchmark::ConsoleReporter
{
public:
    explicit SideBySideReporter (Figures earlier) : baseline (std::move (earlier)) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (const auto counter = run.counters.find ("ns_per_frame"); counter != run.counters.end() && ! run.error_occurred)
                collect (figures, run.run_name.str(), run.aggregate_name == "median", run.run_type == Run::RT_Iteration, counter->second);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        out << std::fixed << std::setprecision (2)
            << "\nns per input frame                        ours   framework   speed-up"
            << (baseline.empty() ? "" : "    earlier   speed-up   goal") << "\n";

        for (const auto& [name, ns] : figures)
        {
            if (name.rfind ("ourProcessor/", 0) != 0)
                continue;

            // ourProcessor/order:3/linear:0/knots:15/wet:100/material:0/manual_time
            const auto setting = name.substr (std::string ("ourProcessor/").size());
            out << std::left << std::setw (40) << setting.substr (0, setting.find ("/material")) << std::right << std::setw (8) << ns;

            // The chain has the minimum-phase path only.
            const auto isLinear = setting.find ("linear:1") != std::string::npos;

            if (const auto framework = figures.find ("frameworkChain/" + setting); framework != figures.end())
                out << std::setw (12) << framework->second << std::setw (10) << framework->second / ns << "x";
            else
                out << std::setw (12) << "-" << std::setw (11) << "-";

            if (const auto earlier = baseline.find (name); earlier != baseline.end())
            {
                out << std::setw (11) << earlier->second << std::setw (10) << earlier->second / ns << "x";

                if (setting.rfind ("order:3/", 0) == 0 && setting.find ("knots:15") != std::string::npos)
                    out << "   >= " << (isLinear ? "1.30x" : "1.60x");
            }

            out << "\n";
        }
    }

private:
    Figures baseline, figures;
};
} // namespace

int main (int argc, char** argv)
{
    std::vector<char*> arguments;
    juce::String baselinePath;

    for (int i = 0; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument.startsWith ("--baseline="))
            baselinePath = argument.fromFirstOccurrenceOf ("=", false, false);
        else
            arguments.push_back (argv[i]);
    }

    int count = (int) arguments.size();
    benchmark::Initialize (&count, arguments.data());

    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;

    SideBySideReporter reporter (baselinePath.isEmpty() ? Figures() : readBaseline (baselinePath));
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
