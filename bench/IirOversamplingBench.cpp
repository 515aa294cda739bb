// Round trips through the minimum-phase oversampling path, stereo, double: up-sampling a block
// and down-sampling the same data again, at orders 1 to 5, in blocks of 512 and 64 frames.
//
// Peers in the same run: our cascades with the kernels this processor runs best and with the
// SSE2 baseline kernels, a plain scalar implementation of the same cascade (one channel at a
// time, no specialisation), and the framework's polyphase IIR oversampler at maximum quality.
// Each prints the stop-band rejection measured from its impulse responses beside its time, and a
// summary at the end sets them side by side, with the processor's clock measured from a chain of
// dependent integer additions to turn times into cycles.
//
//     iir_oversampling_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "HalfbandMeasurement.h"
#include "ScalarHalfbandCascade.h"

#include "polyrate/IirDownCascade.h"
#include "polyrate/IirUpCascade.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using polyrate::HalfbandKernel;
using JuceOversampling = juce::dsp::Oversampling<double>;

enum class Implementation
{
    polyrate,
    polyrateSse2,
    scalar,
    juce
};

const Implementation implementations[] = { Implementation::polyrate, Implementation::polyrateSse2,
                                           Implementation::scalar, Implementation::juce };

const char* nameOf (Implementation implementation)
{
    switch (implementation)
    {
        case Implementation::polyrate: return "polyrate";
        case Implementation::polyrateSse2: return "polyrate_sse2";
        case Implementation::scalar: return "scalar";
        case Implementation::juce: return "juce";
    }

    return "";
}

constexpr int blockLengths[] = { 512, 64 };
constexpr int numChannels = 2;

std::vector<std::vector<double>> makeNoise (int length)
{
    std::mt19937 generator (17);
    std::uniform_real_distribution<double> distribution (-1.0, 1.0);
    std::vector<std::vector<double>> channels (numChannels, std::vector<double> ((std::size_t) length));

    for (auto& channel : channels)
        for (auto& value : channel)
            value = distribution (generator);

    return channels;
}

std::unique_ptr<JuceOversampling> makeJuceOversampling (int channels, int order, int blockLength)
{
    auto oversampling = std::make_unique<JuceOversampling> ((size_t) channels, (size_t) order,
                                                            JuceOversampling::filterHalfBandPolyphaseIIR, true, false);
    oversampling->initProcessing ((size_t) blockLength);
    return oversampling;
}

//==============================================================================
// Round trips

/** Measured stop-band rejection in dB: the strongest image up and the strongest alias down, for
    our pass band (to 0.4557 of the base rate, 20.1 kHz at 44.1 kHz) and for one to 0.45 (19.8 kHz),
    which keeps clear of the framework's wider transition bands.
*/
struct Rejection
{
    double imagesDb, aliasesDb;
    double imagesBelow045Db, aliasesBelow045Db;
};

void setCounters (benchmark::State& state, int blockLength, Rejection rejection)
{
    state.counters["ns_per_frame"] = benchmark::Counter ((double) blockLength,
                                                         benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
    state.counters["images_dB"] = rejection.imagesDb;
    state.counters["aliases_dB"] = rejection.aliasesDb;
    state.counters["images_045_dB"] = rejection.imagesBelow045Db;
    state.counters["aliases_045_dB"] = rejection.aliasesBelow045Db;
}

void roundTripPolyrate (benchmark::State& state, HalfbandKernel kernel, std::uint32_t order, std::uint32_t blockLength,
                        Rejection rejection)
{
    polyrate::IirUpCascade up (numChannels, 5);
    polyrate::IirDownCascade down (numChannels, 5);

    for (polyrate::IirCascadeBase* cascade : { (polyrate::IirCascadeBase*) &up, (polyrate::IirCascadeBase*) &down })
    {
        cascade->setKernel (kernel);
        cascade->setBlockLength (blockLength);
        cascade->setOrder (order);
    }

    const auto input = makeNoise ((int) blockLength);
    const double* channels[] = { input[0].data(), input[1].data() };

    for (auto _ : state)
    {
        up.upSample (channels, blockLength);
        down.downSample (up.getWorkB());
        benchmark::DoNotOptimize (down.getWorkA().getPair (0));
        benchmark::ClobberMemory();
    }

    setCounters (state, (int) blockLength, rejection);
}

void roundTripScalar (benchmark::State& state, int order, int blockLength, Rejection rejection)
{
    polyrate::test::ScalarHalfbandCascade cascade (numChannels, blockLength);
    cascade.setOrder (order);
    const auto input = makeNoise (blockLength);
    auto output = input;

    for (auto _ : state)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto* high = cascade.upSample (c, input[(std::size_t) c].data(), blockLength);
            cascade.downSample (c, high, blockLength << order, output[(std::size_t) c].data());
        }

        benchmark::DoNotOptimize (output[0].data());
        benchmark::ClobberMemory();
    }

    setCounters (state, blockLength, rejection);
}

void roundTripJuce (benchmark::State& state, int order, int blockLength, Rejection rejection)
{
    auto oversampling = makeJuceOversampling (numChannels, order, blockLength);
    const auto input = makeNoise (blockLength);
    auto output = input;
    const double* inputChannels[] = { input[0].data(), input[1].data() };
    double* outputChannels[] = { output[0].data(), output[1].data() };
    const juce::dsp::AudioBlock<const double> inputBlock (inputChannels, numChannels, (size_t) blockLength);
    juce::dsp::AudioBlock<double> outputBlock (outputChannels, numChannels, (size_t) blockLength);

    for (auto _ : state)
    {
        oversampling->processSamplesUp (inputBlock);
        oversampling->processSamplesDown (outputBlock);
        benchmark::DoNotOptimize (output[0].data());
        benchmark::ClobberMemory();
    }

    setCounters (state, blockLength, rejection);
}

// One dependent integer addition per cycle: iterations of this give the core clock under load.
constexpr int additionsPerIteration = 1 << 20;

void dependentAdditions (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::uint64_t x = 0;

        for (int i = 0; i < additionsPerIteration; i += 8)
            asm volatile ("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                          : "+r"(x));

        benchmark::DoNotOptimize (x);
    }
}

//==============================================================================
// Stop-band rejection, measured from outside on one channel, as the tests measure ours: the
// strongest image of a pass band (up) and the strongest alias onto it (down), below the pass
// band, over the whole high-rate band.

constexpr std::uint32_t measurementBlock = 256;
constexpr std::size_t impulseLength = 4096;

polyrate::test::SignalProcessor makeScalarUpSampler (int order)
{
    return [=] (const std::vector<double>& input)
    {
        polyrate::test::ScalarHalfbandCascade cascade (1, (int) measurementBlock);
        cascade.setOrder (order);
        std::vector<double> output;

        for (std::size_t start = 0; start < input.size(); start += measurementBlock)
        {
            const auto* high = cascade.upSample (0, input.data() + start, (int) measurementBlock);
            output.insert (output.end(), high, high + (measurementBlock << order));
        }

        return output;
    };
}

polyrate::test::SignalProcessor makeScalarDownSampler (int order)
{
    return [=] (const std::vector<double>& input)
    {
        polyrate::test::ScalarHalfbandCascade cascade (1, (int) measurementBlock);
        cascade.setOrder (order);
        std::vector<double> output (input.size() >> order);

        for (std::size_t start = 0; start < input.size(); start += measurementBlock << order)
            cascade.downSample (0, input.data() + start, (int) (measurementBlock << order),
                                output.data() + (start >> order));

        return output;
    };
}

polyrate::test::SignalProcessor makeJuceUpSampler (int order)
{
    return [=] (const std::vector<double>& input)
    {
        auto oversampling = makeJuceOversampling (1, order, (int) measurementBlock);
        std::vector<double> output;

        for (std::size_t start = 0; start < input.size(); start += measurementBlock)
        {
            const double* channels[] = { input.data() + start };
            const auto high = oversampling->processSamplesUp (
                juce::dsp::AudioBlock<const double> (channels, 1, measurementBlock));
            const auto* samples = high.getChannelPointer (0);
            output.insert (output.end(), samples, samples + high.getNumSamples());
        }

        return output;
    };
}

polyrate::test::SignalProcessor makeJuceDownSampler (int order)
{
    return [=] (const std::vector<double>& input)
    {
        auto oversampling = makeJuceOversampling (1, order, (int) measurementBlock);
        std::vector<double> silence (measurementBlock, 0.0), output (input.size() >> order);
        const double* silenceChannels[] = { silence.data() };

        for (std::size_t start = 0; start < input.size(); start += measurementBlock << order)
        {
            // The framework down-samples its own up-sampled block: fill that with the input.
            auto high = oversampling->processSamplesUp (
                juce::dsp::AudioBlock<const double> (silenceChannels, 1, measurementBlock));
            std::copy (input.begin() + (std::ptrdiff_t) start,
                       input.begin() + (std::ptrdiff_t) (start + high.getNumSamples()), high.getChannelPointer (0));

            double* outputChannels[] = { output.data() + (start >> order) };
            juce::dsp::AudioBlock<double> outputBlock (outputChannels, 1, measurementBlock);
            oversampling->processSamplesDown (outputBlock);
        }

        return output;
    };
}

Rejection measureRejection (Implementation implementation, int order)
{
    using namespace polyrate::test;
    const auto passEdge = 0.5 - polyrate::IirCascadeBase::firstStageTransition;
    const auto k = (std::uint32_t) order;
    SignalProcessor up, down;

    switch (implementation)
    {
        case Implementation::polyrate:
        case Implementation::polyrateSse2:
        {
            const auto kernel = implementation == Implementation::polyrate ? polyrate::getFastestHalfbandKernel()
                                                                            : HalfbandKernel::sse2;
            up = makeCascadeUpSampler (k, kernel, measurementBlock);
            down = makeCascadeDownSampler (k, kernel, measurementBlock);
            break;
        }
        case Implementation::scalar:
            up = makeScalarUpSampler (order);
            down = makeScalarDownSampler (order);
            break;
        case Implementation::juce:
            up = makeJuceUpSampler (order);
            down = makeJuceDownSampler (order);
            break;
    }

    const auto upResponse = measureUpSamplerImpulseResponse (up, k, impulseLength);
    const auto downResponse = measureDownSamplerImpulseResponse (down, k, impulseLength);
    return { measureResampler (upResponse, k, passEdge).rejectionDb, measureResampler (downResponse, k, passEdge).rejectionDb,
             measureResampler (upResponse, k, 0.45).rejectionDb, measureResampler (downResponse, k, 0.45).rejectionDb };
}

//==============================================================================
// The summary: medians when the run has repetitions, single runs otherwise.

struct Key
{
    Implementation implementation;
    int order, blockLength;

    bool operator< (const Key& other) const
    {
        return std::tie (implementation, order, blockLength)
             < std::tie (other.implementation, other.order, other.blockLength);
    }
};

std::map<std::string, Key> keysByName;
std::map<Key, Rejection> rejections;

class SummaryReporter : public benchmark::ConsoleReporter
{
public:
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

            if (name == "clock/dependent_additions")
                gigahertz = additionsPerIteration / nanoseconds;
            else if (const auto found = keysByName.find (name); found != keysByName.end())
                nanosecondsPerFrame[found->second] = nanoseconds / found->second.blockLength;
        }
    }

    void printSummary() const
    {
        std::printf ("\nRound trip, stereo, ns per input frame%s\n",
                     gigahertz > 0 ? " (cycles at the clock measured from dependent additions)" : "");

        if (gigahertz > 0)
            std::printf ("clock: %.2f GHz\n", gigahertz);

        std::printf ("%5s %5s", "order", "block");

        for (const auto implementation : implementations)
            std::printf (" | %16s", nameOf (implementation));

        std::printf (" | juce / polyrate\n");

        for (int order = 1; order <= 5; ++order)
        {
            for (const auto blockLength : blockLengths)
            {
                std::printf ("%5d %5d", order, blockLength);

                for (const auto implementation : implementations)
                {
                    const auto time = nanosecondsPerFrame.find ({ implementation, order, blockLength });

                    if (time == nanosecondsPerFrame.end())
                        std::printf (" | %16s", "-");
                    else
                        std::printf (" | %7.2f (%6.1f)", time->second, time->second * gigahertz);
                }

                const auto ours = nanosecondsPerFrame.find ({ Implementation::polyrate, order, blockLength });
                const auto theirs = nanosecondsPerFrame.find ({ Implementation::juce, order, blockLength });

                if (ours != nanosecondsPerFrame.end() && theirs != nanosecondsPerFrame.end())
                    std::printf (" | %5.2fx", theirs->second / ours->second);

                std::printf ("\n");
            }
        }

        std::printf ("\nMeasured stop-band rejection, dB: images up / aliases down, for a pass band to 0.4557 and to "
                     "0.45 of the base rate\n%5s", "order");

        for (const auto implementation : implementations)
            std::printf (" | %25s", nameOf (implementation));

        std::printf ("\n");

        for (int order = 1; order <= 5; ++order)
        {
            std::printf ("%5d", order);

            for (const auto implementation : implementations)
            {
                const auto& r = rejections.at ({ implementation, order, blockLengths[0] });
                std::printf (" | %5.1f/%5.1f  %5.1f/%5.1f", r.imagesDb, r.aliasesDb, r.imagesBelow045Db, r.aliasesBelow045Db);
            }

            std::printf ("\n");
        }
    }

private:
    std::map<Key, double> nanosecondsPerFrame;
    double gigahertz = 0.0;
};
} // namespace

int main (int argc, char** argv)
{
    // As the processor runs every block: flush-to-zero and denormals-are-zero.
    _mm_setcsr (_mm_getcsr() | 0x8040);

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RegisterBenchmark ("clock/dependent_additions", dependentAdditions)->Unit (benchmark::kMicrosecond);

    for (const auto implementation : implementations)
    {
        for (int order = 1; order <= 5; ++order)
        {
            const auto rejection = measureRejection (implementation, order);

            for (const auto blockLength : blockLengths)
            {
                const auto name = std::string ("round_trip/") + nameOf (implementation) + "/order:"
                                + std::to_string (order) + "/block:" + std::to_string (blockLength);
                rejections[{ implementation, order, blockLength }] = rejection;

                const auto ours = (std::uint32_t) order, block = (std::uint32_t) blockLength;
                benchmark::internal::Benchmark* benchmark = nullptr;

                switch (implementation)
                {
                    case Implementation::polyrate:
                        benchmark = benchmark::RegisterBenchmark (name.c_str(), roundTripPolyrate,
                                                                  polyrate::getFastestHalfbandKernel(), ours, block,
                                                                  rejection);
                        break;
                    case Implementation::polyrateSse2:
                        benchmark = benchmark::RegisterBenchmark (name.c_str(), roundTripPolyrate, HalfbandKernel::sse2,
                                                                  ours, block, rejection);
                        break;
                    case Implementation::scalar:
                        benchmark = benchmark::RegisterBenchmark (name.c_str(), roundTripScalar, order, blockLength,
                                                                  rejection);
                        break;
                    case Implementation::juce:
                        benchmark = benchmark::RegisterBenchmark (name.c_str(), roundTripJuce, order, blockLength,
                                                                  rejection);
                        break;
                }

                benchmark->Unit (benchmark::kNanosecond);
                keysByName[name] = { implementation, order, blockLength };
            }
        }
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
