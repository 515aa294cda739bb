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
// Then each stage alone, up and down, with both kernel sets, in calls of 512 and of 64 frames:
// cycles per frame at the stage's lower rate (against a clock timed beside every few calls) beside
// its FMA-issue floor (two FMAs per register of two sections, two FMAs per cycle), and stage 1's
// goal against that floor at both call lengths.
//
//     iir_oversampling_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "HalfbandMeasurement.h"
#include "ScalarHalfbandCascade.h"
#include "support/Noise.h"
#include "support/RoundTripBench.h"

#include "polyrate/iir/AllpassHalfbandStage.h"
#include "polyrate/iir/IirDownCascade.h"
#include "polyrate/iir/IirUpCascade.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace wavelith::bench;
using polyrate::HalfbandKernel;

constexpr auto juceFilter = JuceOversampling::filterHalfBandPolyphaseIIR;

enum class Implementation
{
    polyrate,
    polyrateSse2,
    scalar,
    juce
};

const std::vector<Implementation> implementations { Implementation::polyrate, Implementation::polyrateSse2,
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

constexpr int numChannels = 2;

std::vector<std::vector<double>> makeNoise (int length)
{
    return wavelith::test::uniformNoiseChannels (numChannels, (std::size_t) length, 17);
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

    polyrate::test::prepareCascade (up, kernel, blockLength, order);
    polyrate::test::prepareCascade (down, kernel, blockLength, order);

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
    auto oversampling = makeJuceOversampling (numChannels, order, blockLength, juceFilter);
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

//==============================================================================
// One stage alone: calls of 512 or 64 frames at its lower rate, up or down.

constexpr std::uint32_t stageCallLengths[] = { 512, 64 };
constexpr int stageCoefficientCounts[] = { 11, 5, 3, 3, 2 };

// At most this many cycles per stage frame over the floor, for stage 1 with the fastest kernels.
constexpr double goalStage1OverFloor = 1.3;

/** The floor of a stage with the AVX2/FMA kernels, cycles per stage frame: each register of two
    sections takes two FMAs a frame, and the processor issues two a cycle. */
int fmaIssueFloor (int stage)
{
    return (stageCoefficientCounts[stage - 1] + 1) / 2;
}

std::vector<double> stageCoefficients (int stage)
{
    auto transition = polyrate::IirCascadeBase::firstStageTransition;

    for (int s = 1; s < stage; ++s)
        transition = (transition + 0.5) * 0.5;

    return polyrate::designHalfbandCoefficients (polyrate::IirCascadeBase::stageAttenuation, transition);
}

// On a shared machine the core's clock and this process's share of it change within a run, so a
// clock measured once turns times into wrong cycles. Each iteration therefore times a short chain
// of dependent additions right before its calls, and the cycles are the median over iterations.
// Every iteration runs the same number of frames whatever the call length.
constexpr int clockAdditionsPerIteration = 1 << 14;
constexpr std::uint32_t framesPerIteration = 2048;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

template <int NC>
void stageAlone (benchmark::State& state, int stage, bool up, HalfbandKernel kernel, std::uint32_t callLength)
{
    polyrate::AllpassHalfbandStage<NC> allpass;
    allpass.setCoefficients (stageCoefficients (stage).data());
    const auto noise = wavelith::test::uniformNoise (4 * callLength, 29);
    std::vector<double> output (4 * callLength);
    std::vector<double> cycles;
    const auto callsPerIteration = (int) (framesPerIteration / callLength);

    for (auto _ : state)
    {
        const auto clockStart = std::chrono::steady_clock::now();
        runDependentAdditions (clockAdditionsPerIteration);
        const auto clockSeconds = secondsSince (clockStart);

        const auto start = std::chrono::steady_clock::now();

        for (int i = 0; i < callsPerIteration; ++i)
        {
            if (up)
                allpass.upSample (noise.data(), output.data(), callLength, kernel);
            else
                allpass.downSample (noise.data(), output.data(), callLength, kernel);

            benchmark::DoNotOptimize (output.data());
            benchmark::ClobberMemory();
        }

        const auto seconds = secondsSince (start);
        state.SetIterationTime (seconds);
        cycles.push_back (seconds / clockSeconds * clockAdditionsPerIteration / framesPerIteration);
    }

    std::nth_element (cycles.begin(), cycles.begin() + (std::ptrdiff_t) cycles.size() / 2, cycles.end());
    state.counters["cycles_per_frame"] = cycles.empty() ? 0.0 : cycles[cycles.size() / 2];
    state.counters["ns_per_frame"] = benchmark::Counter ((double) framesPerIteration,
                                                         benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}

void registerStage (int stage, bool up, HalfbandKernel kernel, std::uint32_t callLength, const std::string& name)
{
    const auto register_ = [&] (auto function)
    { benchmark::RegisterBenchmark (name.c_str(), function, stage, up, kernel, callLength)->UseManualTime(); };

    switch (stageCoefficientCounts[stage - 1])
    {
        case 11: register_ (stageAlone<11>); break;
        case 5: register_ (stageAlone<5>); break;
        case 3: register_ (stageAlone<3>); break;
        case 2: register_ (stageAlone<2>); break;
        default: break;
    }
}

std::string stageName (int stage, bool up, HalfbandKernel kernel, std::uint32_t callLength)
{
    return "stage:" + std::to_string (stage) + (up ? "/up/" : "/down/")
         + (kernel == HalfbandKernel::sse2 ? "polyrate_sse2" : "polyrate") + "/call:" + std::to_string (callLength);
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
            up = juceUpStream (order, juceFilter, measurementBlock);
            down = juceDownStream (order, juceFilter, measurementBlock);
            break;
    }

    const auto upResponse = measureUpSamplerImpulseResponse (up, k, impulseLength);
    const auto downResponse = measureDownSamplerImpulseResponse (down, k, impulseLength);
    return { measureResampler (upResponse, k, passEdge).rejectionDb, measureResampler (downResponse, k, passEdge).rejectionDb,
             measureResampler (upResponse, k, 0.45).rejectionDb, measureResampler (downResponse, k, 0.45).rejectionDb };
}

//==============================================================================
// The summary: the times beside the framework's, then the measured rejection.

std::map<RoundTripKey<Implementation>, Rejection> rejections;

class SummaryReporter : public RoundTripReporter<Implementation>
{
public:
    SummaryReporter() : RoundTripReporter (implementations, nameOf) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        RoundTripReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool isSingle = run.run_type == Run::RT_Iteration && run.repetitions <= 1;

            const auto cycles = run.counters.find ("cycles_per_frame");

            if ((isMedian || isSingle) && cycles != run.counters.end())
                stageCycles[run.run_name.function_name] = cycles->second.value;
        }
    }

    /** Each stage alone: cycles per stage frame, up / down, at both call lengths, and over the floor. */
    void printStages() const
    {
        std::printf ("\nEach stage alone, cycles per frame at its lower rate (up / down), at the clock measured beside "
                     "each call, in calls of 512 and of 64 frames\n");
        std::printf ("%5s | %5s | %17s | %17s | %17s | %17s | %s\n", "stage", "floor", "polyrate 512", "polyrate 64",
                     "polyrate_sse2 512", "polyrate_sse2 64", "polyrate over floor, 512 | 64 (goal)");

        for (int stage = 1; stage <= maxOrder; ++stage)
        {
            const auto cycles = [&] (bool up, HalfbandKernel kernel, std::uint32_t callLength)
            {
                const auto found = stageCycles.find (stageName (stage, up, kernel, callLength));
                return found != stageCycles.end() ? found->second : 0.0;
            };

            const auto floor = (double) fmaIssueFloor (stage);
            std::printf ("%5d | %5.0f", stage, floor);

            for (const auto kernel : { HalfbandKernel::avx2Fma, HalfbandKernel::sse2 })
                for (const auto callLength : stageCallLengths)
                    std::printf (" | %7.2f / %7.2f", cycles (true, kernel, callLength), cycles (false, kernel, callLength));

            double worst = 0.0;
            bool measured = true;

            for (const auto callLength : stageCallLengths)
            {
                const auto up = cycles (true, HalfbandKernel::avx2Fma, callLength);
                const auto down = cycles (false, HalfbandKernel::avx2Fma, callLength);
                std::printf (" | %.2f / %.2f", up / floor, down / floor);
                worst = std::max ({ worst, up / floor, down / floor });
                measured = measured && up * down != 0.0;
            }

            if (stage == 1)
                std::printf (" (<= %.2f) %s", goalStage1OverFloor, ! measured ? "not measured" : worst <= goalStage1OverFloor ? "met" : "MISSED");

            std::printf ("\n");
        }
    }

    std::map<std::string, double> stageCycles;

    void printSummary() const
    {
        printTimes (" (cycles at the clock measured from dependent additions)", 2, "juce / polyrate", [this] (int order, int blockLength)
        {
            const auto* ours = timeOf (Implementation::polyrate, order, blockLength);
            const auto* theirs = timeOf (Implementation::juce, order, blockLength);

            if (ours != nullptr && theirs != nullptr)
                std::printf (" | %5.2fx", *theirs / *ours);
        });

        printPerOrder ("\nMeasured stop-band rejection, dB: images up / aliases down, for a pass band to 0.4557 and to "
                       "0.45 of the base rate\n",
                       25, implementations, nameOf, [] (Implementation implementation, int order)
                       {
                           const auto& r = rejections.at ({ implementation, order, blockLengths[0] });
                           std::printf (" | %5.1f/%5.1f  %5.1f/%5.1f", r.imagesDb, r.aliasesDb, r.imagesBelow045Db, r.aliasesBelow045Db);
                       });
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (! startRun (argc, argv))
        return 1;

    SummaryReporter reporter;

    for (const auto implementation : implementations)
    {
        for (int order = 1; order <= maxOrder; ++order)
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
                reporter.keysByName[name] = { implementation, order, blockLength };
            }
        }
    }

    const auto stageKernels = polyrate::isHalfbandKernelSupported (HalfbandKernel::avx2Fma)
                                ? std::vector<HalfbandKernel> { HalfbandKernel::avx2Fma, HalfbandKernel::sse2 }
                                : std::vector<HalfbandKernel> { HalfbandKernel::sse2 };

    for (int stage = 1; stage <= maxOrder; ++stage)
        for (const auto kernel : stageKernels)
            for (const auto callLength : stageCallLengths)
                for (const auto up : { true, false })
                    registerStage (stage, up, kernel, callLength, stageName (stage, up, kernel, callLength));

    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    reporter.printStages();
    benchmark::Shutdown();
    return 0;
}
