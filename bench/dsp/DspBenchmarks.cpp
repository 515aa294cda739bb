// The curve and the mix pass, two lanes at a time against one lane at a time.
//
// Each peer processes the same 4096 oversampled frames of a two-channel signal; the two-lane code
// runs both channels in one vector operation per step, the scalar peer evaluates channel 0 and
// then channel 1 with the same formulas. After the run a table gives ns per stereo frame and the
// ratio. Flush-to-zero is on, as in the plug-in's audio callback.

#include "dsp/MixAndMeasure.h"
#include "dsp/SmoothingCoefficients.h"
#include "dsp/SplineShaper.h"

#include "dsp/ScalarSplineReference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined (__SSE2__)
 #include <xmmintrin.h>
#endif

using wavelith::test::ScalarGlidingCurve;
using wavelith::test::ScalarKnot;

namespace
{
constexpr std::uint32_t numFrames = 4096;

/** Two channels of music-like material at a 4x oversampled rate, interleaved. */
std::vector<double> makeSignal()
{
    std::vector<double> signal (2 * numFrames);
    std::mt19937 random (7);
    std::normal_distribution<double> noise (0.0, 0.05);
    const double rate = 4.0 * 48000.0, twoPi = 6.283185307179586;

    for (std::uint32_t i = 0; i < numFrames; ++i)
    {
        const double t = (double) i / rate;
        signal[2 * i] = 0.9 * std::sin (twoPi * 220.0 * t) + 0.4 * std::sin (twoPi * 1870.0 * t) + noise (random);
        signal[2 * i + 1] = 1.1 * std::sin (twoPi * 330.0 * t + 1.0) + 0.3 * std::sin (twoPi * 2950.0 * t) + noise (random);
    }

    return signal;
}

/** Knot sets of both lanes: spread over the input range, lanes different, targets a little off
    the current values so that every frame glides.
*/
struct Curves
{
    ScalarKnot current[2][SplineShaper::numKnotSlots];
    ScalarKnot targets[2][SplineShaper::numKnotSlots];
    double alpha = knotAlpha (48000.0, 0.05, 2); // 50 ms at 4x 48 kHz

    explicit Curves (int n)
    {
        std::mt19937 random (static_cast<unsigned> (n));
        std::uniform_real_distribution<double> jitter (-0.05, 0.05);

        for (int lane = 0; lane < 2; ++lane)
            for (int s = 0; s < n; ++s)
            {
                // Slots out of x order, as the user may have placed them.
                const int position = (s * 7) % n;
                const double x = -1.5 + 3.0 * (position + 0.5) / n;
                current[lane][s] = { x, std::tanh (1.5 * x) + jitter (random), 1.0 + 4 * jitter (random), 0.8 };
                targets[lane][s] = current[lane][s];
                targets[lane][s].y += jitter (random);
                targets[lane][s].smoothness = 1.0;
            }
    }

    void load (SplineShaper& shaper) const
    {
        for (size_t s = 0; s < SplineShaper::numKnotSlots; ++s)
        {
            shaper.knots[s] = fromLanes (current[0][s], current[1][s]);
            shaper.targets[s] = fromLanes (targets[0][s], targets[1][s]);
        }

        shaper.symmetryFlags = Double2 (1.0, 0.0);
        shaper.smoothingCoefficient = Double2 (alpha);
    }

    void load (ScalarGlidingCurve (&reference)[2]) const
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            std::copy (std::begin (current[lane]), std::end (current[lane]), reference[lane].current);
            std::copy (std::begin (targets[lane]), std::end (targets[lane]), reference[lane].targets);
            reference[lane].alpha = alpha;
            reference[lane].symmetric = lane == 0;
        }
    }

    static SplineKnot fromLanes (const ScalarKnot& a, const ScalarKnot& b)
    {
        return { { a.x, b.x }, { a.y, b.y }, { a.tangent, b.tangent }, { a.smoothness, b.smoothness } };
    }
};

void flushDenormals()
{
   #if defined (__SSE2__)
    _mm_setcsr (_mm_getcsr() | 0x8040);
   #endif
}

void countFrames (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * numFrames);
}

//==============================================================================
// The shaper. Every iteration starts from the same input and the same knots, so that the knots
// glide on every frame (the copies cost both peers alike).

/** A shaper holding the curves of n knots. */
std::unique_ptr<SplineShaper> makeShaper (int n)
{
    auto shaper = SplineShaper::create();
    Curves (n).load (*shaper);
    return shaper;
}

/** Runs `processBlock (frames)` once per iteration on a fresh copy of the signal. */
template <typename ProcessBlock>
void runOnSignal (benchmark::State& state, ProcessBlock&& processBlock)
{
    const auto input = makeSignal();
    auto buffer = input;

    for (auto _ : state)
    {
        std::memcpy (buffer.data(), input.data(), input.size() * sizeof (double));
        processBlock (buffer.data());
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

void ShaperTwoLane (benchmark::State& state)
{
    flushDenormals();
    const int n = (int) state.range (0);
    const auto shaper = makeShaper (n);
    const auto start = shaper->knots;

    runOnSignal (state, [&] (double* frames)
    {
        shaper->knots = start;
        shaper->processBuffer (frames, numFrames, n);
    });
}

// Knots at rest (targets reached): the block skips the glide, which a plug-in without parameter
// movement does most of the time. Shown on its own; the scalar peer glides in any case.
void ShaperTwoLaneResting (benchmark::State& state)
{
    flushDenormals();
    const int n = (int) state.range (0);
    const auto shaper = makeShaper (n);
    shaper->snapToTargets();

    runOnSignal (state, [&] (double* frames) { shaper->processBuffer (frames, numFrames, n); });
}

void ShaperFrameByFrame (benchmark::State& state)
{
    flushDenormals();
    const int n = (int) state.range (0);
    const auto shaper = makeShaper (n);
    const auto start = shaper->knots;

    runOnSignal (state, [&] (double* frames)
    {
        shaper->knots = start;

        for (std::uint32_t i = 0; i < numFrames; ++i)
            shaper->processFrame (Double2::load (frames + 2 * i), n).store (frames + 2 * i);
    });
}

void ShaperScalarOneLane (benchmark::State& state)
{
    flushDenormals();
    const int n = (int) state.range (0);
    ScalarGlidingCurve reference[2];
    const Curves curves (n);

    runOnSignal (state, [&] (double* frames)
    {
        curves.load (reference);

        for (std::uint32_t i = 0; i < numFrames; ++i)
        {
            frames[2 * i] = reference[0].processFrame (frames[2 * i], n);
            frames[2 * i + 1] = reference[1].processFrame (frames[2 * i + 1], n);
        }
    });
}

//==============================================================================
// The mix pass in `mixed` mode, the one with the full per-frame work.

struct MixBlock
{
    std::vector<double> wet = makeSignal();
    std::vector<double> dry = makeSignal();
    double gainCoefficient = gainAlpha (48000.0, 0.05), meterCoefficient = meterAlpha (48000.0);
    double wetTargets[2] { 0.7, 0.4 }, wetStates[2] { 0.2, 0.9 };
    double gainTargets[2] { 1.0, 1.0 }, gainStates[2] { 0.5, 1.5 };
    double inputGains[2] { 2.0, 0.5 };
    double wetPower[2] {}, dryPower[2] {}, gainDb[2] {};
};

void MixTwoLane (benchmark::State& state)
{
    flushDenormals();
    MixBlock b;
    MeterState meter;
    Double2 wetStates (b.wetStates[0], b.wetStates[1]), gainStates (b.gainStates[0], b.gainStates[1]);

    for (auto _ : state)
    {
        mixAndMeasure (b.wet.data(), b.dry.data(), numFrames, MixMode::mixed, b.gainCoefficient, b.meterCoefficient,
                       Double2 (b.wetTargets[0], b.wetTargets[1]), wetStates,
                       Double2 (b.gainTargets[0], b.gainTargets[1]), gainStates,
                       Double2 (b.inputGains[0], b.inputGains[1]), meter);
        benchmark::DoNotOptimize (b.wet.data());
        benchmark::DoNotOptimize (&meter);
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

/** The mix pass of one lane after the other, written from the same formulas. */
void mixScalar (MixBlock& b)
{
    for (int lane = 0; lane < 2; ++lane)
    {
        double wetState = b.wetStates[lane], gain = b.gainStates[lane];
        double wetPower = b.wetPower[lane], dryPower = b.dryPower[lane];
        const double wetTarget = b.wetTargets[lane], gainTarget = b.gainTargets[lane];

        for (std::uint32_t k = 0; k < numFrames; ++k)
        {
            wetState = (wetState - wetTarget) * b.gainCoefficient + wetTarget;
            gain = (gain - gainTarget) * b.gainCoefficient + gainTarget;
            auto& out = b.wet[2 * k + (size_t) lane];
            const double w = gain * out;
            const double d = b.dry[2 * k + (size_t) lane];
            out = (w - d) * wetState + d;
            wetPower = (wetPower - w * w) * b.meterCoefficient + w * w;
            dryPower = (dryPower - d * d) * b.meterCoefficient + d * d;
        }

        b.wetStates[lane] = wetState;
        b.gainStates[lane] = gain;
        b.wetPower[lane] = std::isfinite (wetPower) ? wetPower : 0.0;
        b.dryPower[lane] = std::isfinite (dryPower) ? dryPower : 0.0;
        const double total = gainTarget * b.inputGains[lane];
        b.gainDb[lane] = toDecibels (b.wetPower[lane]) - toDecibels ((total * total) * b.dryPower[lane]);
    }
}

void MixScalarOneLane (benchmark::State& state)
{
    flushDenormals();
    MixBlock b;

    for (auto _ : state)
    {
        mixScalar (b);
        benchmark::DoNotOptimize (b.wet.data());
        benchmark::DoNotOptimize (b.gainDb);
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

double fastestOf (const std::vector<double>& times)
{
    return *std::min_element (times.begin(), times.end());
}

BENCHMARK (ShaperTwoLane)->ArgName ("knots")->Arg (3)->Arg (15)->ComputeStatistics ("min", fastestOf);
BENCHMARK (ShaperScalarOneLane)->ArgName ("knots")->Arg (3)->Arg (15)->ComputeStatistics ("min", fastestOf);
BENCHMARK (ShaperTwoLaneResting)->ArgName ("knots")->Arg (3)->Arg (15)->ComputeStatistics ("min", fastestOf);
BENCHMARK (ShaperFrameByFrame)->ArgName ("knots")->Arg (3)->Arg (15)->ComputeStatistics ("min", fastestOf);
BENCHMARK (MixTwoLane)->ComputeStatistics ("min", fastestOf);
BENCHMARK (MixScalarOneLane)->ComputeStatistics ("min", fastestOf);

//==============================================================================
std::string cpuModel()
{
    std::ifstream cpuinfo ("/proc/cpuinfo");

    for (std::string line; std::getline (cpuinfo, line);)
        if (line.rfind ("model name", 0) == 0)
            return line.substr (line.find (':') + 2);

    return "unknown";
}
/** The console output, then a table of ns per stereo frame with the two-lane speed-up: from the
    fastest repetition of each benchmark (the one least disturbed by other work on the machine),
    and the speed-up of the medians beside it.
*/
class SideBySideReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const auto name = run.run_name.str();
            const auto ns = run.GetAdjustedCPUTime() / numFrames;

            // A single run (--benchmark_repetitions=1) stands for both.
            if (run.run_type == Run::RT_Iteration)
            {
                fastest.emplace (name, ns);
                median.emplace (name, ns);
            }
            else if (run.aggregate_name == "min")
            {
                fastest[name] = ns;
            }
            else if (run.aggregate_name == "median")
            {
                median[name] = ns;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        out << "\nns per stereo frame, fastest run    two-lane   one-lane x2   speed-up   (of medians)\n";

        const auto row = [&] (const std::string& what, const std::string& twoLane, const std::string& oneLane)
        {
            if (fastest.count (twoLane) == 0 || fastest.count (oneLane) == 0)
                return;

            out << std::left << std::setw (36) << what << std::right << std::fixed << std::setprecision (2)
                << std::setw (8) << fastest[twoLane] << std::setw (14) << fastest[oneLane]
                << std::setw (10) << fastest[oneLane] / fastest[twoLane] << "x";

            if (median.count (twoLane) != 0 && median.count (oneLane) != 0)
                out << std::setw (12) << median[oneLane] / median[twoLane] << "x";

            out << "\n";
        };

        row ("processBuffer, 3 knots", "ShaperTwoLane/knots:3", "ShaperScalarOneLane/knots:3");
        row ("processBuffer, 15 knots", "ShaperTwoLane/knots:15", "ShaperScalarOneLane/knots:15");
        row ("processFrame loop, 3 knots", "ShaperFrameByFrame/knots:3", "ShaperScalarOneLane/knots:3");
        row ("processFrame loop, 15 knots", "ShaperFrameByFrame/knots:15", "ShaperScalarOneLane/knots:15");
        row ("mixAndMeasure (mixed)", "MixTwoLane", "MixScalarOneLane");

        for (const auto* knots : { "3", "15" })
        {
            const auto name = std::string ("ShaperTwoLaneResting/knots:") + knots;

            if (fastest.count (name) != 0)
                out << std::left << std::setw (36) << ("processBuffer, resting, " + std::string (knots) + " knots")
                    << std::right << std::fixed << std::setprecision (2) << std::setw (8) << fastest[name]
                    << "   (the glide is skipped; no peer)\n";
        }

        out << "CPU: " << cpuModel() << "\n";
    }

private:
    std::map<std::string, double> fastest, median;
};

} // namespace

int main (int argc, char** argv)
{
    // Peers run in shuffled order, several times each, so that a burst of other work on a shared
    // machine does not land on one side only; flags given on the command line come later and win.
    std::vector<char*> arguments { argv[0] };
    std::string defaults[] { "--benchmark_repetitions=10", "--benchmark_enable_random_interleaving=true",
                             "--benchmark_report_aggregates_only=true" };

    for (auto& flag : defaults)
        arguments.push_back (flag.data());

    arguments.insert (arguments.end(), argv + 1, argv + argc);
    int count = (int) arguments.size();

    benchmark::AddCustomContext ("cpu_model", cpuModel());
    benchmark::Initialize (&count, arguments.data());

    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;

    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
