#pragma once

// What the two oversampling benchmarks share: the grid of round trips, the clock measured from
// dependent additions, the framework's oversampler as a peer and as a measured stream, and the
// summary tables printed after the run.

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace wavelith::bench
{
constexpr int maxOrder = 5;
constexpr int blockLengths[] = { 512, 64 };

/** Which benchmark a round trip is. */
template <typename Peer>
struct RoundTripKey
{
    Peer peer;
    int order, blockLength;

    bool operator< (const RoundTripKey& other) const
    {
        return std::tie (peer, order, blockLength) < std::tie (other.peer, other.order, other.blockLength);
    }
};

//==============================================================================
// One dependent integer addition per cycle: iterations of this give the core clock under load.
constexpr const char* clockBenchmarkName = "clock/dependent_additions";
constexpr int additionsPerIteration = 1 << 20;

/** `count` dependent integer additions (a multiple of 8), one cycle each. */
inline void runDependentAdditions (int count)
{
    std::uint64_t x = 0;

    for (int i = 0; i < count; i += 8)
        asm volatile ("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                      "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                      : "+r"(x));

    benchmark::DoNotOptimize (x);
}

inline void dependentAdditions (benchmark::State& state)
{
    for (auto _ : state)
        runDependentAdditions (additionsPerIteration);
}

/** Starts a run: flush-to-zero and denormals-are-zero, as the processor runs every block, the
    library's flags, and the clock benchmark. False on a flag the library does not know.
*/
inline bool startRun (int& argc, char** argv)
{
    _mm_setcsr (_mm_getcsr() | 0x8040);
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return false;

    benchmark::RegisterBenchmark (clockBenchmarkName, dependentAdditions)->Unit (benchmark::kMicrosecond);
    return true;
}

//==============================================================================
using JuceOversampling = juce::dsp::Oversampling<double>;

inline std::unique_ptr<JuceOversampling> makeJuceOversampling (int channels, int order, int blockLength,
                                                               JuceOversampling::FilterType filter)
{
    auto oversampling = std::make_unique<JuceOversampling> ((size_t) channels, (size_t) order, filter, true, false);
    oversampling->initProcessing ((size_t) blockLength);
    return oversampling;
}

/** One channel through a fresh resampler, from silence. */
using Stream = std::function<std::vector<double> (const std::vector<double>& input)>;

/** The framework's up-sampler on one channel, fed blocks of `block` frames. */
inline Stream juceUpStream (int order, JuceOversampling::FilterType filter, std::size_t block)
{
    return [=] (const std::vector<double>& input)
    {
        auto oversampling = makeJuceOversampling (1, order, (int) block, filter);
        std::vector<double> output;

        for (std::size_t start = 0; start < input.size(); start += block)
        {
            const double* channels[] = { input.data() + start };
            const auto high = oversampling->processSamplesUp (juce::dsp::AudioBlock<const double> (channels, 1, block));
            const auto* samples = high.getChannelPointer (0);
            output.insert (output.end(), samples, samples + high.getNumSamples());
        }

        return output;
    };
}

/** The framework's down-sampler on one channel, to blocks of `block` frames. */
inline Stream juceDownStream (int order, JuceOversampling::FilterType filter, std::size_t block)
{
    return [=] (const std::vector<double>& input)
    {
        auto oversampling = makeJuceOversampling (1, order, (int) block, filter);
        std::vector<double> silence (block, 0.0), output (input.size() >> order);
        const double* silenceChannels[] = { silence.data() };

        for (std::size_t start = 0; start < input.size(); start += block << order)
        {
            // The framework down-samples its own up-sampled block: fill that with the input.
            auto high = oversampling->processSamplesUp (juce::dsp::AudioBlock<const double> (silenceChannels, 1, block));
            std::copy (input.begin() + (std::ptrdiff_t) start,
                       input.begin() + (std::ptrdiff_t) (start + high.getNumSamples()), high.getChannelPointer (0));

            double* outputChannels[] = { output.data() + (start >> order) };
            juce::dsp::AudioBlock<double> outputBlock (outputChannels, 1, block);
            oversampling->processSamplesDown (outputBlock);
        }

        return output;
    };
}

//==============================================================================
/** A table with a row per order and a cell per peer: `heading` (up to the header row), the
    peers' names `width` wide, and `printCell (peer, order)` for every cell.
*/
template <typename Peer, typename PrintCell>
void printPerOrder (const char* heading, int width, const std::vector<Peer>& peers, const char* (*nameOf) (Peer),
                    PrintCell&& printCell)
{
    std::printf ("%s%5s", heading, "order");

    for (const auto peer : peers)
        std::printf (" | %*s", width, nameOf (peer));

    std::printf ("\n");

    for (int order = 1; order <= maxOrder; ++order)
    {
        std::printf ("%5d", order);

        for (const auto peer : peers)
            printCell (peer, order);

        std::printf ("\n");
    }
}

/** The console output, and each round trip's time kept for a summary: the median when the run
    has repetitions, the single run otherwise. Benchmarks not in keysByName are left out of it.
*/
template <typename Peer>
class RoundTripReporter : public benchmark::ConsoleReporter
{
public:
    RoundTripReporter (std::vector<Peer> peers, const char* (*nameOf) (Peer)) : columns (std::move (peers)), columnName (nameOf) {}

    std::map<std::string, RoundTripKey<Peer>> keysByName;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool isSingle = run.run_type == Run::RT_Iteration && run.repetitions <= 1;

            if (! isMedian && ! isSingle)
                continue;

            const auto name = run.run_name.str();
            const auto nanoseconds = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);

            if (name == clockBenchmarkName)
                gigahertz = additionsPerIteration / nanoseconds;
            else if (const auto found = keysByName.find (name); found != keysByName.end())
                nanosecondsPerFrame[found->second] = nanoseconds / found->second.blockLength;
        }
    }

    /** The clock measured from dependent additions, or 0 when that benchmark did not run. */
    double getGigahertz() const { return gigahertz; }

    /** ns per input frame of a round trip, or null when it did not run. */
    const double* timeOf (Peer peer, int order, int blockLength) const
    {
        const auto found = nanosecondsPerFrame.find ({ peer, order, blockLength });
        return found != nanosecondsPerFrame.end() ? &found->second : nullptr;
    }

    /** The times with their cycles at the measured clock, to `decimals` places (the cycles to
        one fewer); `endOfRow (order, blockLength)` prints each row's last column, headed
        `lastHeading`.
    */
    template <typename EndOfRow>
    void printTimes (const char* clockNote, int decimals, const char* lastHeading, EndOfRow&& endOfRow) const
    {
        std::printf ("\nRound trip, stereo, ns per input frame%s\n", gigahertz > 0 ? clockNote : "");

        if (gigahertz > 0)
            std::printf ("clock: %.2f GHz\n", gigahertz);

        std::printf ("%5s %5s", "order", "block");

        for (const auto peer : columns)
            std::printf (" | %16s", columnName (peer));

        std::printf (" | %s\n", lastHeading);

        for (int order = 1; order <= maxOrder; ++order)
        {
            for (const auto blockLength : blockLengths)
            {
                std::printf ("%5d %5d", order, blockLength);

                for (const auto peer : columns)
                {
                    if (const auto* time = timeOf (peer, order, blockLength))
                        std::printf (" | %7.*f (%6.*f)", decimals, *time, decimals - 1, *time * gigahertz);
                    else
                        std::printf (" | %16s", "-");
                }

                endOfRow (order, blockLength);
                std::printf ("\n");
            }
        }
    }

private:
    const std::vector<Peer> columns;
    const char* (*const columnName) (Peer);
    std::map<RoundTripKey<Peer>, double> nanosecondsPerFrame;
    double gigahertz = 0.0;
};
} // namespace wavelith::bench
