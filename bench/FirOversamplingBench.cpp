// Round trips through the linear-phase oversampling path, stereo, double: up-sampling a block and
// down-sampling it again to the same number of frames, at orders 1 to 5, in blocks of 512 and 64
// frames, in ns per input frame.
//
// Peers in the same run:
//   polyrate       the engine, TOversampling<double> on its linear-phase path
//   polyrate_sse2  our converters with the plain (SSE2) kernels, one pair per channel
//   soxr           libsoxr, very high quality, linear phase, one thread
//   r8brain        r8brain's resampler, linear phase, at our -3 dB point and stop-band
//                  attenuation, built for AVX2/FMA; only when the build is given its tree
//                  (WAVELITH_R8BRAIN_DIR), skipped otherwise
//   juce           the framework's oversampler, FIR equiripple, maximum quality
// The converters without a fixed output count (ours alone, libsoxr, r8brain) get a FIFO that returns
// exactly one block per block. It starts with as many frames of silence as the peer's output
// ever falls behind its input (found by a dry run of the same blocks), so that no block after the
// start finds it short; the summary counts the blocks that still did (under-runs) and prints
// each peer's latency as a host would have to report it, FIFO included.
//
// Each peer prints, beside its time, the worst image (up) and alias (down) from the lower
// Nyquist frequency up to the higher one and its -3 dB point, both measured from impulse
// responses, and the round trip's latency, measured as the delay of an impulse. After the run:
// a summary with the ratios to libsoxr and r8brain beside the goal, the figures, the under-runs,
// and the cost of 2000 consecutive 64-frame blocks timed one by one (median, 99th percentile,
// maximum), of our engine alone (one run, and each block at the least of five runs through the
// same states, which keeps our own spikes and drops the host's) and with the peers taking turns
// block by block.
//
//     fir_oversampling_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//                            --benchmark_report_aggregates_only=true
//
// Random interleaving spreads every peer's repetitions over the whole run, so that a slow phase
// of a shared machine does not land on one peer only; the summary then uses the medians.

#include "SpectrumMeasurement.h"
#include "support/Noise.h"
#include "support/RoundTripBench.h"

#include "polyrate/Oversampling.h"
#include "polyrate/fir/FirConverter.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#if WAVELITH_HAVE_R8BRAIN
 #include "support/R8brainPeer.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace wavelith::bench;

constexpr int numChannels = 2;
constexpr auto juceFilter = JuceOversampling::filterHalfBandFIREquiripple;

// The goal at every order and block length: no slower than libsoxr, nor than r8brain.
constexpr double goalRatioToPeer = 1.0;

// r8brain at our response: its transition band is the percentage of the lower Nyquist band
// above the -3 dB point, ours lies at 0.9606 of Nyquist; its attenuation is what our filters
// keep images and aliases below.
constexpr double r8brainTransitionBand = 3.9;
constexpr double r8brainAttenuation = 180.0;

// The goal for the steadiness of the cost: 99th percentile over median of a 64-frame block.
constexpr double goalSteadiness = 2.0;

enum class Peer
{
    polyrate,
    polyrateSse2,
    soxr,
    r8brain,
    juce
};

#if WAVELITH_HAVE_R8BRAIN
const std::vector<Peer> peers { Peer::polyrate, Peer::polyrateSse2, Peer::soxr, Peer::r8brain, Peer::juce };
#else
const std::vector<Peer> peers { Peer::polyrate, Peer::polyrateSse2, Peer::soxr, Peer::juce };
#endif

const char* nameOf (Peer peer)
{
    switch (peer)
    {
        case Peer::polyrate: return "polyrate";
        case Peer::polyrateSse2: return "polyrate_sse2";
        case Peer::soxr: return "soxr";
        case Peer::r8brain: return "r8brain";
        case Peer::juce: return "juce";
    }

    return "";
}

std::vector<std::vector<double>> makeNoise (int length)
{
    return wavelith::test::uniformNoiseChannels (numChannels, (std::size_t) length, 23);
}

//==============================================================================
/** Turns a stream of varying counts into blocks of exactly n frames. It starts with `prime`
    frames of silence; a block that finds fewer frames than it needs is an under-run, counted and
    padded with zeros at its start. It also tracks how far the appended stream ever fell behind
    the delivered one, the prime that a run of the same blocks needs to never under-run.
*/
class BlockFifo
{
public:
    BlockFifo (std::size_t capacity, std::size_t prime)
        : channels (numChannels, std::vector<double> (capacity + prime, 0.0))
    {
        std::fill (std::begin (filled), std::end (filled), prime);
    }

    void append (int channel, const double* samples, std::size_t count)
    {
        auto& fifo = channels[(std::size_t) channel];
        std::copy (samples, samples + count, fifo.begin() + (std::ptrdiff_t) filled[(std::size_t) channel]);
        filled[(std::size_t) channel] += count;
        appended[(std::size_t) channel] += count;
    }

    void deliver (double* const* output, std::size_t n)
    {
        for (std::size_t c = 0; c < (std::size_t) numChannels; ++c)
        {
            auto& fifo = channels[c];
            delivered[c] += n;
            largestDeficit = std::max (largestDeficit, delivered[c] > appended[c] ? delivered[c] - appended[c] : 0);

            if (filled[c] < n && c == 0)
                ++underRuns;

            const auto available = std::min (filled[c], n);
            std::fill (output[c], output[c] + (n - available), 0.0);
            std::copy (fifo.begin(), fifo.begin() + (std::ptrdiff_t) available, output[c] + (n - available));
            std::copy (fifo.begin() + (std::ptrdiff_t) available, fifo.begin() + (std::ptrdiff_t) filled[c], fifo.begin());
            filled[c] -= available;
        }
    }

    int getUnderRuns() const { return underRuns; }
    std::size_t getLargestDeficit() const { return largestDeficit; }

private:
    std::vector<std::vector<double>> channels;
    std::size_t filled[numChannels] {}, appended[numChannels] {}, delivered[numChannels] {};
    std::size_t largestDeficit = 0;
    int underRuns = 0;
};

/** One stereo round trip per call: n frames in, n frames out. */
class RoundTrip
{
public:
    virtual ~RoundTrip() = default;
    virtual void process (const double* const* input, double* const* output, int n) = 0;

    /** The FIFO behind a peer without a fixed output count, or null. */
    virtual const BlockFifo* getFifo() const { return nullptr; }
};

class EngineRoundTrip : public RoundTrip
{
public:
    EngineRoundTrip (int order, int blockLength)
    {
        polyrate::OversamplingSettings settings;
        settings.maxBlockLength = (std::uint32_t) blockLength;
        settings.order = (std::uint32_t) order;
        settings.linearPhase = true;
        engine = std::make_unique<polyrate::TOversampling<double>> (settings);
    }

    void process (const double* const* input, double* const* output, int n) override
    {
        engine->upSample (input, (std::uint32_t) n);
        engine->downSample (engine->upSampledOutput(), (std::uint32_t) n);
        engine->downSampledOutput().deinterleave (output, numChannels, (std::uint32_t) n);
    }

    std::unique_ptr<polyrate::TOversampling<double>> engine;
};

class ConverterRoundTrip : public RoundTrip
{
public:
    ConverterRoundTrip (int order, int blockLength, polyrate::fir::Instructions instructions, std::size_t prime)
        : fifo ((std::size_t) blockLength * 4 + 4096, prime)
    {
        const auto factor = (double) (1 << order);

        for (int c = 0; c < numChannels; ++c)
        {
            up.push_back (std::make_unique<polyrate::fir::FirConverter> (1.0, factor, blockLength, 4.0, instructions));
            down.push_back (std::make_unique<polyrate::fir::FirConverter> (factor, 1.0, blockLength << order, 4.0, instructions));
        }
    }

    void process (const double* const* input, double* const* output, int n) override
    {
        for (int c = 0; c < numChannels; ++c)
        {
            double* raised = nullptr;
            double* lowered = nullptr;
            const auto m = up[(std::size_t) c]->process (input[c], (std::uint32_t) n, raised);
            const auto count = down[(std::size_t) c]->process (raised, m, lowered);
            fifo.append (c, lowered, count);
        }

        fifo.deliver (output, (std::size_t) n);
    }

    const BlockFifo* getFifo() const override { return &fifo; }

private:
    std::vector<std::unique_ptr<polyrate::fir::FirConverter>> up, down;
    BlockFifo fifo;
};

soxr_t makeSoxr (double inputRate, double outputRate)
{
    const auto io = soxr_io_spec (SOXR_FLOAT64_S, SOXR_FLOAT64_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, SOXR_LINEAR_PHASE);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    auto* soxr = soxr_create (inputRate, outputRate, numChannels, &error, &io, &quality, &runtime);

    if (error != nullptr)
        throw std::runtime_error (error);

    return soxr;
}

class SoxrRoundTrip : public RoundTrip
{
public:
    SoxrRoundTrip (int order, int blockLength, std::size_t prime)
        : up (makeSoxr (1.0, (double) (1 << order))),
          down (makeSoxr ((double) (1 << order), 1.0)),
          middleCapacity (((std::size_t) blockLength << order) * 4 + 65536),
          outputCapacity ((std::size_t) blockLength * 4 + 65536),
          middle (numChannels, std::vector<double> (middleCapacity)),
          lowered (numChannels, std::vector<double> (outputCapacity)),
          fifo (outputCapacity * 2, prime)
    {
    }

    ~SoxrRoundTrip() override
    {
        soxr_delete (up);
        soxr_delete (down);
    }

    void process (const double* const* input, double* const* output, int n) override
    {
        double* middlePointers[] = { middle[0].data(), middle[1].data() };
        double* loweredPointers[] = { lowered[0].data(), lowered[1].data() };
        std::size_t used = 0, raised = 0, consumed = 0, count = 0;
        soxr_process (up, input, (std::size_t) n, &used, middlePointers, middleCapacity, &raised);
        soxr_process (down, middlePointers, raised, &consumed, loweredPointers, outputCapacity, &count);

        for (int c = 0; c < numChannels; ++c)
            fifo.append (c, lowered[(std::size_t) c].data(), count);

        fifo.deliver (output, (std::size_t) n);
    }

    const BlockFifo* getFifo() const override { return &fifo; }

private:
    soxr_t up, down;
    std::size_t middleCapacity, outputCapacity;
    std::vector<std::vector<double>> middle, lowered;
    BlockFifo fifo;
};

#if WAVELITH_HAVE_R8BRAIN
class R8brainRoundTrip : public RoundTrip
{
public:
    R8brainRoundTrip (int order, int blockLength, std::size_t prime)
        : fifo ((std::size_t) blockLength * 4 + 65536, prime)
    {
        const auto factor = (double) (1 << order);

        // Its up side's output count varies from call to call around blockLength << order.
        for (int c = 0; c < numChannels; ++c)
        {
            up.push_back (std::make_unique<R8brainPeer> (1.0, factor, blockLength, r8brainTransitionBand, r8brainAttenuation));
            down.push_back (std::make_unique<R8brainPeer> (factor, 1.0, (blockLength << order) * 2,
                                                                r8brainTransitionBand, r8brainAttenuation));
        }
    }

    void process (const double* const* input, double* const* output, int n) override
    {
        for (int c = 0; c < numChannels; ++c)
        {
            // It takes its input as writable but only reads it.
            double* raised = nullptr;
            double* lowered = nullptr;
            const auto m = up[(std::size_t) c]->process (const_cast<double*> (input[c]), n, raised);
            const auto count = down[(std::size_t) c]->process (raised, m, lowered);
            fifo.append (c, lowered, (std::size_t) count);
        }

        fifo.deliver (output, (std::size_t) n);
    }

    const BlockFifo* getFifo() const override { return &fifo; }

private:
    std::vector<std::unique_ptr<R8brainPeer>> up, down;
    BlockFifo fifo;
};
#endif

class JuceRoundTrip : public RoundTrip
{
public:
    JuceRoundTrip (int order, int blockLength) : oversampling (makeJuceOversampling (numChannels, order, blockLength, juceFilter)) {}

    void process (const double* const* input, double* const* output, int n) override
    {
        oversampling->processSamplesUp (juce::dsp::AudioBlock<const double> (input, numChannels, (size_t) n));
        juce::dsp::AudioBlock<double> outputBlock (output, numChannels, (size_t) n);
        oversampling->processSamplesDown (outputBlock);
    }

private:
    std::unique_ptr<JuceOversampling> oversampling;
};

std::unique_ptr<RoundTrip> makeUnprimedRoundTrip (Peer peer, int order, int blockLength, std::size_t prime)
{
    switch (peer)
    {
        case Peer::polyrate: return std::make_unique<EngineRoundTrip> (order, blockLength);
        case Peer::polyrateSse2:
            return std::make_unique<ConverterRoundTrip> (order, blockLength, polyrate::fir::Instructions::baseline, prime);
        case Peer::soxr: return std::make_unique<SoxrRoundTrip> (order, blockLength, prime);
        case Peer::r8brain:
           #if WAVELITH_HAVE_R8BRAIN
            return std::make_unique<R8brainRoundTrip> (order, blockLength, prime);
           #else
            break;
           #endif
        case Peer::juce: return std::make_unique<JuceRoundTrip> (order, blockLength);
    }

    return nullptr;
}

/** How many frames of silence a peer's FIFO needs to never under-run at this block length: the
    largest deficit of a dry run of four million frames (output counts do not depend on the
    signal), found once per peer, order and block length. libsoxr's deficit keeps creeping up, by
    a few frames per million, while a timed run goes on for millions of frames; it gets one block
    more, which covers far more than any run. */
std::size_t findPrime (Peer peer, int order, int blockLength)
{
    static std::map<RoundTripKey<Peer>, std::size_t> primes;

    if (const auto found = primes.find ({ peer, order, blockLength }); found != primes.end())
        return found->second;

    const auto dryRun = makeUnprimedRoundTrip (peer, order, blockLength, 0);

    if (dryRun->getFifo() == nullptr)
        return primes[{ peer, order, blockLength }] = 0;

    std::vector<double> input ((std::size_t) blockLength, 0.0), output ((std::size_t) blockLength * numChannels);
    const double* inputChannels[] = { input.data(), input.data() };
    double* outputChannels[] = { output.data(), output.data() + blockLength };

    for (int block = 0; block < (1 << 22) / blockLength; ++block)
        dryRun->process (inputChannels, outputChannels, blockLength);

    const auto margin = peer == Peer::soxr ? (std::size_t) blockLength : 0;
    return primes[{ peer, order, blockLength }] = dryRun->getFifo()->getLargestDeficit() + margin;
}

/** A peer ready to run blocks of blockLength, its FIFO (if any) primed. */
std::unique_ptr<RoundTrip> makeRoundTrip (Peer peer, int order, int blockLength)
{
    return makeUnprimedRoundTrip (peer, order, blockLength, findPrime (peer, order, blockLength));
}

/** Under-runs per peer, order and block length, over every round trip the run timed. */
std::map<RoundTripKey<Peer>, int> underRuns;

//==============================================================================
void roundTrip (benchmark::State& state, Peer peer, int order, int blockLength, std::map<std::string, double> figures)
{
    const auto roundTrip = makeRoundTrip (peer, order, blockLength);
    const auto input = makeNoise (blockLength);
    auto output = input;
    const double* inputChannels[] = { input[0].data(), input[1].data() };
    double* outputChannels[] = { output[0].data(), output[1].data() };

    for (auto _ : state)
    {
        roundTrip->process (inputChannels, outputChannels, blockLength);
        benchmark::DoNotOptimize (output[0].data());
        benchmark::ClobberMemory();
    }

    if (const auto* fifo = roundTrip->getFifo())
    {
        underRuns[{ peer, order, blockLength }] += fifo->getUnderRuns();
        state.counters["under_runs"] = fifo->getUnderRuns();
    }

    state.counters["ns_per_frame"] = benchmark::Counter ((double) blockLength, benchmark::Counter::kIsIterationInvariantRate
                                                                                     | benchmark::Counter::kInvert);

    for (const auto& [name, value] : figures)
        state.counters[name] = value;
}

//==============================================================================
// Figures measured from outside, on one channel: impulse responses at the higher rate.

constexpr std::uint32_t measurementBlock = 256;

// Our converter on one channel, fed blocks of `block` input frames.
Stream converterStream (double inputRate, double outputRate, std::uint32_t block, Peer peer)
{
    return [=] (const std::vector<double>& input)
    {
        polyrate::fir::FirConverter converter (inputRate, outputRate, block, 4.0,
                                               peer == Peer::polyrate ? polyrate::fir::Instructions::best
                                                                      : polyrate::fir::Instructions::baseline);
        std::vector<double> output;

        for (std::size_t start = 0; start < input.size(); start += block)
        {
            double* converted = nullptr;
            const auto count = converter.process (input.data() + start, block, converted);
            output.insert (output.end(), converted, converted + count);
        }

        return output;
    };
}

// libsoxr on one channel, the whole input in one call.
Stream soxrStream (double inputRate, double outputRate)
{
    return [=] (const std::vector<double>& input)
    {
        const auto io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const auto quality = soxr_quality_spec (SOXR_VHQ, SOXR_LINEAR_PHASE);
        const auto runtime = soxr_runtime_spec (1);
        auto* soxr = soxr_create (inputRate, outputRate, 1, nullptr, &io, &quality, &runtime);
        std::vector<double> output ((std::size_t) ((double) input.size() * outputRate / inputRate) + 65536);
        std::size_t used = 0, produced = 0;
        soxr_process (soxr, input.data(), input.size(), &used, output.data(), output.size(), &produced);
        soxr_delete (soxr);
        output.resize (produced);
        return output;
    };
}

#if WAVELITH_HAVE_R8BRAIN
// r8brain on one channel, the whole input in one call.
Stream r8brainStream (double inputRate, double outputRate)
{
    return [=] (const std::vector<double>& input)
    {
        R8brainPeer resampler (inputRate, outputRate, (int) input.size(), r8brainTransitionBand, r8brainAttenuation);
        auto copy = input;
        double* converted = nullptr;
        const auto count = resampler.process (copy.data(), (int) copy.size(), converted);
        return std::vector<double> (converted, converted + count);
    };
}
#endif

Stream upStream (Peer peer, int order)
{
    const auto factor = (double) (1 << order);

    switch (peer)
    {
        case Peer::polyrate:
        case Peer::polyrateSse2: return converterStream (1.0, factor, measurementBlock, peer);
        case Peer::soxr: return soxrStream (1.0, factor);
        case Peer::r8brain:
           #if WAVELITH_HAVE_R8BRAIN
            return r8brainStream (1.0, factor);
           #else
            break;
           #endif
        case Peer::juce: return juceUpStream (order, juceFilter, measurementBlock);
    }

    return {};
}

Stream downStream (Peer peer, int order)
{
    const auto factor = (double) (1 << order);

    switch (peer)
    {
        case Peer::polyrate:
        case Peer::polyrateSse2: return converterStream (factor, 1.0, measurementBlock << order, peer);
        case Peer::soxr: return soxrStream (factor, 1.0);
        case Peer::r8brain:
           #if WAVELITH_HAVE_R8BRAIN
            return r8brainStream (factor, 1.0);
           #else
            break;
           #endif
        case Peer::juce: return juceDownStream (order, juceFilter, measurementBlock);
    }

    return {};
}

constexpr std::size_t fftSize = 1u << 18;
constexpr std::size_t leadIn = 4096, baseLength = 16384;

// The response around its largest tap, fftSize long, as the FFT wants it.
std::vector<double> aroundPeak (const std::vector<double>& response)
{
    const auto peak = (std::size_t) (std::max_element (response.begin(), response.end(),
                                                       [] (double a, double b) { return std::abs (a) < std::abs (b); })
                                     - response.begin());
    std::vector<double> window (fftSize, 0.0);

    for (std::size_t i = 0; i < fftSize; ++i)
    {
        const auto source = (std::ptrdiff_t) (peak + i) - (std::ptrdiff_t) (fftSize / 2);

        if (source >= 0 && source < (std::ptrdiff_t) response.size())
            window[i] = response[(std::size_t) source];
    }

    return window;
}

polyrate::test::ResponseFigures measureUp (Peer peer, int order)
{
    std::vector<double> impulse (baseLength, 0.0);
    impulse[leadIn] = 1.0;
    return polyrate::test::measureResponse (aroundPeak (upStream (peer, order) (impulse)), 1 << order, fftSize);
}

polyrate::test::ResponseFigures measureDown (Peer peer, int order)
{
    // A down-sampler shows every 2^k-th tap per impulse: one impulse per phase.
    const auto factor = (std::size_t) 1 << order;
    const auto stream = downStream (peer, order);
    std::vector<double> response;

    for (std::size_t phase = 0; phase < factor; ++phase)
    {
        std::vector<double> input (baseLength * factor, 0.0);
        input[leadIn * factor + phase] = 1.0;
        const auto output = stream (input);
        response.resize (std::max (response.size(), output.size() * factor), 0.0);

        for (std::size_t n = 1; n < output.size(); ++n)
            response[n * factor - phase] = output[n];
    }

    return polyrate::test::measureResponse (aroundPeak (response), (int) factor, fftSize);
}

// The delay of an impulse through the round trip, in input frames: where its peak comes out.
int measureLatency (Peer peer, int order, int blockLength)
{
    const auto roundTrip = makeRoundTrip (peer, order, blockLength);
    std::vector<double> input ((std::size_t) blockLength, 0.0), left ((std::size_t) blockLength), right ((std::size_t) blockLength);
    const double* inputChannels[] = { input.data(), input.data() };
    double* outputChannels[] = { left.data(), right.data() };
    double largest = 0.0;
    int where = -1;

    for (int block = 0; block < 65536 / blockLength; ++block)
    {
        input[0] = block == 0 ? 1.0 : 0.0;
        roundTrip->process (inputChannels, outputChannels, blockLength);

        for (int i = 0; i < blockLength; ++i)
        {
            if (std::abs (left[(std::size_t) i]) > largest)
            {
                largest = std::abs (left[(std::size_t) i]);
                where = block * blockLength + i;
            }
        }
    }

    return where;
}

struct Figures
{
    polyrate::test::ResponseFigures up, down;
    int latency = 0;
    std::size_t prime = 0;
};

//==============================================================================
// Steadiness: what one block costs, block after block. A host misses its deadline on the slow
// blocks, not on the average one.

struct BlockCosts
{
    double median = 0.0, percentile99 = 0.0, maximum = 0.0;
};

BlockCosts summarise (std::vector<double> costs)
{
    std::sort (costs.begin(), costs.end());
    return { costs[costs.size() / 2], costs[costs.size() * 99 / 100], costs.back() };
}

/** The cost of `blocks` consecutive blocks of each of `timed`, timed one by one, per peer and
    block. The peers take turns block by block, the first of each turn rotating, so that every peer
    sees the same moments of the machine; a peer alone shows what it costs when nothing else evicts
    its state. */
std::vector<std::vector<double>> timeBlocks (const std::vector<Peer>& timed, int order, int blockLength = 64, int blocks = 2000)
{
    const auto input = makeNoise (blockLength);
    auto output = input;
    const double* inputChannels[] = { input[0].data(), input[1].data() };
    double* outputChannels[] = { output[0].data(), output[1].data() };
    std::vector<std::unique_ptr<RoundTrip>> roundTrips;

    for (const auto peer : timed)
    {
        roundTrips.push_back (makeRoundTrip (peer, order, blockLength));

        // Past every filling phase first.
        for (int block = 0; block < 4096 / blockLength + 64; ++block)
            roundTrips.back()->process (inputChannels, outputChannels, blockLength);
    }

    std::vector<std::vector<double>> costs (timed.size(), std::vector<double> ((std::size_t) blocks));

    for (std::size_t block = 0; block < (std::size_t) blocks; ++block)
    {
        for (std::size_t turn = 0; turn < timed.size(); ++turn)
        {
            const auto p = (block + turn) % timed.size();
            const auto start = std::chrono::steady_clock::now();
            roundTrips[p]->process (inputChannels, outputChannels, blockLength);
            benchmark::DoNotOptimize (output[0].data());
            costs[p][block] = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        }
    }

    return costs;
}

std::map<Peer, BlockCosts> timeConsecutiveBlocks (const std::vector<Peer>& timed, int order)
{
    const auto costs = timeBlocks (timed, order);
    std::map<Peer, BlockCosts> result;

    for (std::size_t p = 0; p < timed.size(); ++p)
        result[timed[p]] = summarise (costs[p]);

    return result;
}

/*  A shared virtual machine stalls every thread for some microseconds about every millisecond,
    whatever it runs (a loop of plain additions shows the same): at 16x that lands in a little over
    1 % of the blocks and alone decides the 99th percentile. Such a stall belongs to a moment, not
    to a block. So the same stream is run `runs` times from a new engine, every run through the
    same states block by block, and each block counts with the least of its runs: a cost of our own
    (a larger transform landing in some blocks, say) comes back in every run at the same block and
    stays, a stall of the host would have to hit the same block in every run.
*/
struct AloneCosts
{
    BlockCosts oneRun, leastOfRuns;
};

AloneCosts timeOursAlone (int order, int runs = 5)
{
    std::vector<double> least;
    AloneCosts result;

    for (int run = 0; run < runs; ++run)
    {
        const auto costs = timeBlocks ({ Peer::polyrate }, order)[0];

        if (run == 0)
        {
            result.oneRun = summarise (costs);
            least = costs;
        }

        for (std::size_t block = 0; block < costs.size(); ++block)
            least[block] = std::min (least[block], costs[block]);
    }

    result.leastOfRuns = summarise (least);
    return result;
}

//==============================================================================
// The summary: the times beside libsoxr's and the goal, then the measured figures.

class SummaryReporter : public RoundTripReporter<Peer>
{
public:
    SummaryReporter() : RoundTripReporter (peers, nameOf) {}

    std::map<std::pair<Peer, int>, Figures> figures;

    void printSummary() const
    {
        const auto ratioHeading = std::find (peers.begin(), peers.end(), Peer::r8brain) != peers.end()
                                    ? "polyrate / soxr, polyrate / r8brain (goal)"
                                    : "polyrate / soxr (goal; r8brain skipped)";
        printTimes (" (cycles at the measured clock)", 1, ratioHeading, [this] (int order, int blockLength)
        {
            const auto* ours = timeOf (Peer::polyrate, order, blockLength);

            for (const auto peer : { Peer::soxr, Peer::r8brain })
            {
                const auto* theirs = timeOf (peer, order, blockLength);

                if (ours != nullptr && theirs != nullptr)
                {
                    const auto ratio = *ours / *theirs;
                    std::printf (" | %5.2f (<= %.2f) %-6s", ratio, goalRatioToPeer, ratio <= goalRatioToPeer ? "met" : "MISSED");
                }
            }
        });

        printPerOrder ("\nMeasured figures: worst image up / worst alias down from the lower Nyquist frequency up, dB;\n"
                       "-3 dB point of the up-sampler, fraction of the lower Nyquist frequency; round-trip latency, frames\n",
                       30, peers, nameOf, [this] (Peer peer, int order)
                       {
                           const auto& f = figures.at ({ peer, order });
                           std::printf (" | %6.1f/%6.1f  %.4f  %5d", f.up.worstStopBandDb, f.down.worstStopBandDb, f.up.halfPowerPoint, f.latency);
                       });

        std::printf ("\nLatency as a host would be told, FIFO included: %s (frames of silence the FIFO starts with)\n",
                     "round trip at blocks of 128");
        printPerOrder ("", 16, peers, nameOf, [this] (Peer peer, int order)
                       {
                           const auto& f = figures.at ({ peer, order });
                           std::printf (" | %7d (%5zu)", f.latency, f.prime);
                       });

        std::printf ("\nUnder-runs after the start (blocks the primed FIFO could not fill), every timed block: blocks of %d / %d\n",
                     blockLengths[0], blockLengths[1]);
        printPerOrder ("", 16, peers, nameOf, [] (Peer peer, int order)
                       {
                           const auto count = [&] (int blockLength)
                           {
                               const auto found = underRuns.find ({ peer, order, blockLength });
                               return found != underRuns.end() ? found->second : 0;
                           };

                           std::printf (" | %7d / %6d", count (blockLengths[0]), count (blockLengths[1]));
                       });
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (! startRun (argc, argv))
        return 1;

    SummaryReporter reporter;

    for (int order = 1; order <= maxOrder; ++order)
    {
        for (const auto peer : peers)
        {
            auto& f = reporter.figures[{ peer, order }];
            f.up = measureUp (peer, order);
            f.down = measureDown (peer, order);
            f.latency = measureLatency (peer, order, 128);
            f.prime = findPrime (peer, order, 128);
        }

        // Peers next to one another, so that they see the same state of the machine.
        for (const auto blockLength : blockLengths)
        {
            for (const auto peer : peers)
            {
                const auto name = std::string ("round_trip/order:") + std::to_string (order) + "/block:"
                                + std::to_string (blockLength) + "/" + nameOf (peer);
                const auto& f = reporter.figures[{ peer, order }];
                const std::map<std::string, double> counters { { "images_dB", f.up.worstStopBandDb },
                                                               { "aliases_dB", f.down.worstStopBandDb },
                                                               { "minus3dB", f.up.halfPowerPoint },
                                                               { "latency", (double) f.latency } };
                benchmark::RegisterBenchmark (name.c_str(), roundTrip, peer, order, blockLength, counters)->Unit (benchmark::kNanosecond);
                reporter.keysByName[name] = { peer, order, blockLength };
            }
        }
    }

    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();

    // Ours alone first (the goal: run it pinned to one core), then with the peers taking turns.
    std::map<int, AloneCosts> alone;
    std::map<int, std::map<Peer, BlockCosts>> interleaved;

    for (int order = 1; order <= maxOrder; ++order)
    {
        alone[order] = timeOursAlone (order);
        interleaved[order] = timeConsecutiveBlocks (peers, order);
    }

    const auto printCosts = [] (const BlockCosts& costs)
    {
        std::printf (" | %7.0f / %7.0f / %7.0f (%5.2f)", costs.median, costs.percentile99, costs.maximum,
                     costs.percentile99 / costs.median);
    };

    std::printf ("\nCost of 2000 consecutive 64-frame blocks, timed one by one, ns per block: median / 99th percentile / "
                 "maximum (99th percentile over median)\n");
    std::printf ("\nOurs alone, one run, and each block at the least of 5 runs through the same states "
                 "(goal <= %.1f there at every order; pin the run to one core)\n", goalSteadiness);
    std::printf ("order |                          one run |                   least of 5 runs\n");

    for (int order = 1; order <= maxOrder; ++order)
    {
        const auto& costs = alone[order];
        const auto ratio = costs.leastOfRuns.percentile99 / costs.leastOfRuns.median;
        std::printf ("%5d", order);
        printCosts (costs.oneRun);
        printCosts (costs.leastOfRuns);
        std::printf (" %s\n", ratio <= goalSteadiness ? "met" : "MISSED");
    }

    std::printf ("\nThe peers taking turns block by block\n");
    printPerOrder ("", 32, peers, nameOf, [&] (Peer peer, int order) { printCosts (interleaved[order][peer]); });

    benchmark::Shutdown();
    return 0;
}
