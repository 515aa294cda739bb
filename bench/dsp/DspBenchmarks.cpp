// The curve and the mix pass, two lanes at a time against one lane at a time.
//
// Each peer processes the same 4096 oversampled frames of a two-channel signal; the two-lane code
// runs both channels in one vector operation per step, the scalar peer evaluates channel 0 and
// then channel 1 with the same algorithm and formulas. After the run tables give ns per stereo
// frame and the ratios. Flush-to-zero is on, as in the plug-in's audio callback.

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

using namespace wavelith;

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
// The shaper. Every iteration is one block of numFrames frames from the same input. Gliding runs
// restart from the same knots, so that the knots glide on every frame (the copies cost both peers
// alike); resting runs keep knots that sit on their targets, which is where a plug-in without
// parameter movement spends most of its time. The two-lane code runs with each instruction set
// the processor has; at rest with the sorted table it uses by default and with the scan that
// resting knots took before the table (the table's goals are set against that scan).

using InstructionSet = SplineShaper::InstructionSet;
using RestingLookup = SplineShaper::RestingLookup;

/** A shaper holding the curves of n knots. */
std::unique_ptr<SplineShaper> makeShaper (int n)
{
    auto shaper = SplineShaper::create();
    Curves (n).load (*shaper);
    return shaper;
}

/** Runs `processBlock (frames)` once per iteration on a fresh copy of the signal.

    The copy's source and destination sit half a page apart: two separate vectors of this size
    end up 16 bytes apart modulo 4096, where the library's memcpy on this processor family runs
    some 20x slower than it should and would be a large share of every peer's time.
*/
template <typename ProcessBlock>
void runOnSignal (benchmark::State& state, ProcessBlock&& processBlock)
{
    const auto signal = makeSignal();
    constexpr std::size_t halfPage = 2048 / sizeof (double);
    std::vector<double> storage (2 * signal.size() + 2 * halfPage);
    auto* const input = storage.data();
    auto* const buffer = input + signal.size() + halfPage;
    std::copy (signal.begin(), signal.end(), input);

    for (auto _ : state)
    {
        std::memcpy (buffer, input, signal.size() * sizeof (double));
        processBlock (buffer);
        benchmark::DoNotOptimize (buffer);
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

/** The instruction set of argument 1, or false (and the run skipped) where the processor lacks it. */
bool instructionSetOf (benchmark::State& state, InstructionSet& instructionSet)
{
    instructionSet = state.range (1) == 0 ? InstructionSet::baseline : InstructionSet::avx2;

    if (SplineShaper::supports (instructionSet))
        return true;

    state.SkipWithError ("this processor has no AVX2");
    return false;
}

// Arguments: knots, instruction set (0 baseline, 1 AVX2).
void ShaperGliding (benchmark::State& state)
{
    flushDenormals();
    InstructionSet instructionSet;

    if (! instructionSetOf (state, instructionSet))
        return;

    const int n = (int) state.range (0);
    const auto shaper = makeShaper (n);
    const auto start = shaper->knots;

    runOnSignal (state, [&] (double* frames)
    {
        shaper->knots = start;
        shaper->processBuffer (frames, numFrames, n, instructionSet, RestingLookup::sortedTable);
    });
}

// Arguments: knots, instruction set (0 baseline, 1 AVX2), lookup (0 sorted table, 1 scan),
// frames per call.
void ShaperResting (benchmark::State& state)
{
    flushDenormals();
    InstructionSet instructionSet;

    if (! instructionSetOf (state, instructionSet))
        return;

    const int n = (int) state.range (0);
    const auto lookup = state.range (2) == 0 ? RestingLookup::sortedTable : RestingLookup::scan;
    const auto shaper = makeShaper (n);
    shaper->snapToTargets();

    // Argument 3 splits the frames into calls of that many (0: one call), as a host with small
    // blocks does: 256 frames are 32 host frames at 8x, and what a call sets up counts there.
    const auto callSize = state.range (3) == 0 ? numFrames : (std::uint32_t) state.range (3);

    runOnSignal (state, [&] (double* frames)
    {
        for (std::uint32_t start = 0; start < numFrames; start += callSize)
            shaper->processBuffer (frames + 2 * start, std::min (callSize, numFrames - start), n, instructionSet, lookup);
    });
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

// The one-lane peers run channel 0 and then channel 1 of every frame.
void ShaperScalarGliding (benchmark::State& state)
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

/** One lane of resting knots in a table sorted by x, built once per block: the shaper's resting
    algorithm on plain doubles. A frame counts the rows below it and interpolates between the
    rows on either side of that count.
*/
struct ScalarSortedCurve
{
    ScalarKnot rows[SplineShaper::numKnotSlots];
    int numRows = 0;
    bool symmetric = false;

    void sort (const ScalarKnot* knots, int n)
    {
        std::copy (knots, knots + n, rows);
        std::stable_sort (rows, rows + n, [] (const ScalarKnot& a, const ScalarKnot& b) { return a.x < b.x; });
        numRows = (int) (std::unique (rows, rows + n, [] (const ScalarKnot& a, const ScalarKnot& b) { return a.x == b.x; }) - rows);
    }

    double evaluate (double x) const noexcept
    {
        const double u = symmetric ? std::fabs (x) : x;
        int below = 0;

        for (int r = 0; r < numRows; ++r)
            below += rows[r].x < u ? 1 : 0;

        double y;

        if (below == numRows)
            y = rows[numRows - 1].y + (u - rows[numRows - 1].x) * rows[numRows - 1].tangent;
        else if (below == 0)
            y = rows[0].y + (u - rows[0].x) * rows[0].tangent;
        else
            y = wavelith::test::interpolateScalar (rows[below - 1], rows[below], u);

        return (symmetric && std::signbit (x)) ? -y : y;
    }
};

void ShaperScalarResting (benchmark::State& state)
{
    flushDenormals();
    const int n = (int) state.range (0);
    const Curves curves (n);
    ScalarSortedCurve lanes[2];

    runOnSignal (state, [&] (double* frames)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            lanes[lane].sort (curves.targets[lane], n);
            lanes[lane].symmetric = lane == 0;
        }

        for (std::uint32_t i = 0; i < numFrames; ++i)
        {
            frames[2 * i] = lanes[0].evaluate (frames[2 * i]);
            frames[2 * i + 1] = lanes[1].evaluate (frames[2 * i + 1]);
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

constexpr int knotCounts[] { 3, 8, 15 };

constexpr int smallCall = 256;

BENCHMARK (ShaperResting)->ArgNames ({ "knots", "avx2", "scan", "call" })->Apply ([] (auto* b)
{
    for (const auto n : knotCounts)
        for (int avx2 = 0; avx2 <= 1; ++avx2)
            for (int scan = 0; scan <= 1; ++scan)
                for (const auto call : { 0, smallCall })
                    b->Args ({ n, avx2, scan, call });
});
BENCHMARK (ShaperGliding)->ArgNames ({ "knots", "avx2" })->Apply ([] (auto* b)
{
    for (const auto n : knotCounts)
        for (int avx2 = 0; avx2 <= 1; ++avx2)
            b->Args ({ n, avx2 });
});
BENCHMARK (ShaperScalarResting)->ArgName ("knots")->Arg (3)->Arg (8)->Arg (15);
BENCHMARK (ShaperScalarGliding)->ArgName ("knots")->Arg (3)->Arg (8)->Arg (15);
BENCHMARK (ShaperFrameByFrame)->ArgName ("knots")->Arg (3)->Arg (8)->Arg (15);
BENCHMARK (MixTwoLane);
BENCHMARK (MixScalarOneLane);

//==============================================================================
std::string cpuModel()
{
    std::ifstream cpuinfo ("/proc/cpuinfo");

    for (std::string line; std::getline (cpuinfo, line);)
        if (line.rfind ("model name", 0) == 0)
            return line.substr (line.find (':') + 2);

    return "unknown";
}
/** The console output (aggregates only), then tables from the repetitions: ns per stereo frame
    (medians), the speed-ups of the sorted table over the resting scan beside their goals, and of
    the two-lane code over its one-lane peer. A ratio is the median of the ratios of the two
    peers' runs in the same repetition, which the shuffled order runs close together in time.
*/
class SideBySideReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        std::vector<Run> aggregates;

        for (const auto& run : runs)
        {
            if (run.run_type == Run::RT_Aggregate)
                aggregates.push_back (run);
            else if (! run.error_occurred)
                times[run.run_name.str()][run.repetition_index] = run.GetAdjustedCPUTime() / numFrames;
        }

        // A single repetition has no aggregates: show the run itself.
        ConsoleReporter::ReportRuns (aggregates.empty() ? runs : aggregates);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        out << std::fixed << std::setprecision (2);

        const auto shaper = [] (const char* what, int n, const char* arguments)
        {
            return std::string ("Shaper") + what + "/knots:" + std::to_string (n) + arguments;
        };

        out << "\nns per stereo frame (medians)          AVX2      SSE2   one lane x2\n";

        for (const auto n : knotCounts)
        {
            const auto knots = std::to_string (n) + " knots";
            row (out, "resting, sorted table, " + knots, { shaper ("Resting", n, "/avx2:1/scan:0/call:0"), shaper ("Resting", n, "/avx2:0/scan:0/call:0"), shaper ("ScalarResting", n, "") });
            row (out, "resting, scan, " + knots, { shaper ("Resting", n, "/avx2:1/scan:1/call:0"), shaper ("Resting", n, "/avx2:0/scan:1/call:0"), "" });
            row (out, "  the same in calls of 256, table", { shaper ("Resting", n, "/avx2:1/scan:0/call:256"), shaper ("Resting", n, "/avx2:0/scan:0/call:256"), "" });
            row (out, "  the same in calls of 256, scan", { shaper ("Resting", n, "/avx2:1/scan:1/call:256"), shaper ("Resting", n, "/avx2:0/scan:1/call:256"), "" });
            row (out, "gliding, " + knots, { shaper ("Gliding", n, "/avx2:1"), shaper ("Gliding", n, "/avx2:0"), shaper ("ScalarGliding", n, "") });
            row (out, "processFrame loop, " + knots, { shaper ("FrameByFrame", n, ""), "", "" });
        }

        row (out, "mixAndMeasure (mixed)", { "MixTwoLane", "", "MixScalarOneLane" });

        out << "\nsorted table over the resting scan      AVX2      SSE2   goal\n";

        for (const auto* call : { "/call:0", "/call:256" })
            for (const auto n : knotCounts)
            {
                const auto what = std::to_string (n) + " knots" + (call == std::string ("/call:0") ? "" : ", calls of 256");
                out << std::left << std::setw (36) << what << std::right;

                for (const auto* avx2 : { "/avx2:1", "/avx2:0" })
                    ratio (out, shaper ("Resting", n, (avx2 + std::string ("/scan:1") + call).c_str()),
                           shaper ("Resting", n, (avx2 + std::string ("/scan:0") + call).c_str()));

                out << "   " << (n == 15 ? ">= 2.00x" : n == 3 ? ">= 1.25x" : "-") << "\n";
            }

        out << "\ntwo lanes over one lane x2             AVX2      SSE2\n";

        for (const auto n : knotCounts)
        {
            const auto knots = std::to_string (n) + " knots";

            for (const auto* what : { "Resting", "Gliding" })
            {
                out << std::left << std::setw (36) << (std::string (what == std::string ("Resting") ? "resting, " : "gliding, ") + knots) << std::right;
                const auto peer = shaper (what == std::string ("Resting") ? "ScalarResting" : "ScalarGliding", n, "");
                const auto scan = what == std::string ("Resting") ? "/scan:0/call:0" : "";
                ratio (out, peer, shaper (what, n, (std::string ("/avx2:1") + scan).c_str()));
                ratio (out, peer, shaper (what, n, (std::string ("/avx2:0") + scan).c_str()));
                out << "\n";
            }
        }

        out << std::left << std::setw (36) << "mixAndMeasure (mixed)" << std::right;
        ratio (out, "MixScalarOneLane", "MixTwoLane");
        out << "\nCPU: " << cpuModel() << "\n";
    }

private:
    std::map<std::string, std::map<std::int64_t, double>> times;

    static double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
    }

    /** The median run of a benchmark, or a negative number when it did not run. */
    double medianOf (const std::string& name) const
    {
        const auto found = times.find (name);

        if (found == times.end() || found->second.empty())
            return -1.0;

        std::vector<double> values;

        for (const auto& [repetition, ns] : found->second)
            values.push_back (ns);

        return median (values);
    }

    void row (std::ostream& out, const std::string& what, std::initializer_list<std::string> names) const
    {
        out << std::left << std::setw (36) << what << std::right;

        for (const auto& name : names)
        {
            const auto ns = name.empty() ? -1.0 : medianOf (name);
            out << std::setw (10);

            if (ns < 0.0)
                out << "-";
            else
                out << ns;
        }

        out << "\n";
    }

    /** How many times faster `faster` ran than `slower`: the median of the per-repetition ratios. */
    void ratio (std::ostream& out, const std::string& slower, const std::string& faster) const
    {
        std::vector<double> ratios;
        const auto a = times.find (slower), b = times.find (faster);

        if (a != times.end() && b != times.end())
            for (const auto& [repetition, ns] : b->second)
                if (const auto other = a->second.find (repetition); other != a->second.end() && ns > 0.0)
                    ratios.push_back (other->second / ns);

        out << std::setw (9);

        if (ratios.empty())
            out << "-" << " ";
        else
            out << median (ratios) << "x";
    }
};

} // namespace

int main (int argc, char** argv)
{
    // Peers run in shuffled order, several times each, so that a burst of other work on a shared
    // machine does not land on one side only; flags given on the command line come later and win.
    std::vector<char*> arguments { argv[0] };
    std::string defaults[] { "--benchmark_repetitions=10", "--benchmark_enable_random_interleaving=true" };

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
