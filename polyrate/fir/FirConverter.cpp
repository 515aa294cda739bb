#include "polyrate/fir/FirConverter.h"

#include "polyrate/AlignedAllocator.h"
#include "polyrate/fir/FftStages.h"
#include "polyrate/fir/FilterDesign.h"
#include "polyrate/fir/HalfbandStages.h"
#include "polyrate/fir/OutputQueue.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace polyrate::fir
{
namespace
{
constexpr auto P = FirConverter::blockLength;

std::uint32_t orderOfRatio (double ratio)
{
    if (std::isfinite (ratio) && ratio > 0.0)
    {
        const auto exponent = std::round (std::log2 (ratio));
        const auto k = (int) std::abs (exponent);

        if (k >= 1 && k <= (int) FilterDesign::maxStages && std::ldexp (1.0, (int) exponent) == ratio)
            return (std::uint32_t) k;
    }

    throw std::invalid_argument ("FirConverter: the rates must differ by a factor of 2, 4, 8, 16 or 32");
}

// Hands out all that the stream has yielded so far but the withheld samples, less what earlier
// calls handed out; the same rule in both directions keeps every call's count steady.
std::uint32_t handOut (OutputQueue& queue, std::uint64_t yielded, std::uint64_t withheld, std::uint64_t& delivered,
                       double*& output) noexcept
{
    const auto target = yielded > withheld ? yielded - withheld : 0;
    auto count = (std::uint32_t) (target - delivered);
    output = queue.take (count);
    delivered += count;
    return count;
}
} // namespace

//==============================================================================
/*  Up by 2^k: the FFT stage, then the half-band stages 2..k, one block of the first stage at a
    time. The first stage completes a block every P input samples, so the output can run up to
    2^k (P - 1) samples behind the input; handing out that much later than the filters alone
    would need keeps every call's count steady.
*/
class FirConverter::UpPath
{
public:
    UpPath (std::uint32_t order, std::uint32_t maxInputLength, double transitionPercent, const KernelSet& kernels)
        : factor (1u << order),
          first (FilterDesign::firstStage (transitionPercent), P, kernels),
          queue (factor * (P - 1) + 2 * factor * (maxInputLength + P), factor * (maxInputLength + P))
    {
        std::uint64_t delay = first.getDelay();
        stages.reserve (order - 1);

        for (std::uint32_t stage = 2; stage <= order; ++stage)
        {
            stages.emplace_back (stage, P << (stage - 1), kernels);
            delay = 2 * delay + stages.back().getDelay();
        }

        filterDelay = delay;
        withheld = delay + factor * (P - 1);
        queue.reset (filterDelay);
    }

    std::uint32_t process (const double* input, std::uint32_t length, double*& output) noexcept
    {
        queue.beginCall();

        // Every stage writes straight into the next one's input, the last into the queue.
        const auto numStages = stages.size();
        const auto inputOf = [this, numStages] (std::size_t s)
        {
            return s < numStages ? stages[s].getInput() : queue.getWritePointer();
        };

        for (std::uint32_t consumed = 0; consumed < length;)
        {
            std::uint32_t produced = 0;
            consumed += first.push (input != nullptr ? input + consumed : nullptr, length - consumed, inputOf (0), produced);

            if (produced > 0)
            {
                for (std::size_t s = 0; s < numStages; ++s)
                {
                    stages[s].process (inputOf (s), produced, inputOf (s + 1));
                    produced *= 2;
                }

                queue.commit (produced);
            }
        }

        totalInput += length;
        return handOut (queue, totalInput * factor, withheld, delivered, output);
    }

    void clear() noexcept
    {
        first.clear();

        for (auto& stage : stages)
            stage.clear();

        queue.reset (filterDelay);
        totalInput = delivered = 0;
    }

    const std::uint32_t factor;

private:
    FftUpStage first;
    std::vector<HalfbandUpStage> stages;
    OutputQueue queue;
    std::uint64_t filterDelay = 0, withheld = 0, totalInput = 0, delivered = 0;
};

//==============================================================================
/*  Down by 2^k: the half-band stages k..2, then the FFT stage. The whole cascade's delay, in
    input samples, is first made a multiple of 2^k by a few leading zeros, so that dropping whole
    output samples removes it exactly. As in UpPath, output is handed out up to P - 1 samples
    later than the filters need, for steady counts.
*/
class FirConverter::DownPath
{
public:
    DownPath (std::uint32_t order, std::uint32_t maxInputLength, double transitionPercent, const KernelSet& kernels)
        : factor (1u << order),
          chunk (factor * P),
          first (FilterDesign::firstStage (transitionPercent), P, kernels),
          ping (chunk / 2 + 2, 0.0),
          pong (chunk / 2 + 2, 0.0),
          zeros (chunk, 0.0),
          queue ((P - 1) + 2 * (maxInputLength / factor + 2 * P), maxInputLength / factor + 2 * P)
    {
        std::uint64_t delay = 0; // in input samples
        stages.reserve (order - 1);

        for (auto stage = order; stage >= 2; --stage)
        {
            stages.emplace_back (stage, (chunk >> (order - stage)) + 2, kernels);
            delay += (std::uint64_t) stages.back().getDelay() << (order - stage);
        }

        delay += (std::uint64_t) first.getDelay() << (order - 1);
        leadingZeros = (std::uint32_t) ((factor - delay % factor) % factor);
        dropped = (delay + leadingZeros) / factor;
        withheld = dropped + (P - 1);
        clear();
    }

    std::uint32_t process (const double* input, std::uint32_t length, std::uint32_t stride, double*& output) noexcept
    {
        queue.beginCall();
        feed (input, length, stride);
        totalInput += length;
        return handOut (queue, (totalInput + leadingZeros) / factor, withheld, delivered, output);
    }

    void clear() noexcept
    {
        for (auto& stage : stages)
            stage.clear();

        first.clear();
        queue.reset (dropped);
        totalInput = delivered = 0;
        feed (nullptr, leadingZeros, 1);
    }

    const std::uint32_t factor;

private:
    // Only the first stage reads the caller's input, `stride` doubles apart; the stages after it
    // read their predecessor's plain output.
    void feed (const double* input, std::uint32_t length, std::uint32_t stride) noexcept
    {
        if (input == nullptr)
            stride = 1;

        for (std::uint32_t offset = 0; offset < length;)
        {
            auto count = std::min (chunk, length - offset);
            const auto* source = input != nullptr ? input + (std::size_t) offset * stride : zeros.data();
            auto sourceStride = stride;
            offset += count;
            auto* destination = ping.data();

            for (auto& stage : stages)
            {
                count = stage.process (source, count, sourceStride, destination);
                source = destination;
                sourceStride = 1;
                destination = destination == ping.data() ? pong.data() : ping.data();
            }

            for (std::uint32_t pushed = 0; pushed < count;)
            {
                std::uint32_t produced = 0;
                pushed += first.push (source + (std::size_t) pushed * sourceStride, count - pushed, sourceStride,
                                      queue.getWritePointer(), produced);
                queue.commit (produced);
            }
        }
    }

    const std::uint32_t chunk;
    std::vector<HalfbandDownStage> stages; // highest rate first
    FftDownStage first;
    AlignedVector<double> ping, pong, zeros;
    OutputQueue queue;
    std::uint32_t leadingZeros = 0;
    std::uint64_t dropped = 0, withheld = 0, totalInput = 0, delivered = 0;
};

//==============================================================================
FirConverter::FirConverter (double sourceRate, double destinationRate, std::uint32_t maxInputLengthToUse,
                            double transitionPercent, Instructions instructions)
    : maxInputLength (std::max<std::uint32_t> (1, maxInputLengthToUse)),
      upsampling (destinationRate > sourceRate)
{
    order = orderOfRatio (destinationRate / sourceRate);
    const auto& kernels = getKernelSet (instructions);

    if (upsampling)
        up = std::make_unique<UpPath> (order, maxInputLength, transitionPercent, kernels);
    else
        down = std::make_unique<DownPath> (order, maxInputLength, transitionPercent, kernels);
}

FirConverter::~FirConverter() = default;

std::uint32_t FirConverter::process (const double* input, std::uint32_t length, double*& output) noexcept
{
    length = std::min (length, maxInputLength);
    return up != nullptr ? up->process (input, length, output) : down->process (input, length, 1, output);
}

std::uint32_t FirConverter::processFrames (const double* input, std::uint32_t length, double*& output) noexcept
{
    if (up != nullptr)
    {
        output = nullptr;
        return 0;
    }

    length = std::min (length, maxInputLength);
    return down->process (input, length, 2, output);
}

void FirConverter::clear() noexcept
{
    if (up != nullptr)
        up->clear();
    else
        down->clear();
}

std::uint32_t FirConverter::getMaxOutLen (std::uint32_t maxInput) const noexcept
{
    return upsampling ? maxInput << order : maxInput / (1u << order) + 1;
}
} // namespace polyrate::fir
