/*
 * Lowers the rate of each channel and hands back exactly the number of frames requested, whatever
 * the converters yield. Input in either layout is reduced to start pointers and a stride, then
 * processChannels converts it run by run through convert. Surplus frames wait in the FIFO, and a
 * shortfall becomes zeros at the front of the output. One count, buffered, serves all channels,
 * which therefore have to advance together.
 */
#include "polyrate/fir/DownSampler.h"

#include <algorithm>
#include <cstring>

namespace polyrate::fir
{
// The base class takes the output rate over the input rate, so a factor of 8 is passed on as
// 0.125. requiredOutput is initialised before the body because setup reads it.
DownSampler::DownSampler (std::uint32_t numChannelsToUse, double transitionPercentToUse,
                          std::uint32_t firBlockLengthToUse, double factor)
    : ReSamplerBase (numChannelsToUse, transitionPercentToUse, firBlockLengthToUse, 1.0 / factor),
      requiredOutput (firBlockLength)
{
    DownSampler::setup();
    buffered = 0;
}

DownSampler::~DownSampler() = default;

void DownSampler::setup()
{
    // The base class rebuilds the converters first, since the pairs below take their order from
    // the first of them.
    ReSamplerBase::setup();
    pairs.clear();

    // Channels two by two share the long last stage's transforms, at every order.
    if (! converters.empty())
    {
        // An odd last channel gets no pair: 5 channels make 2 pairs, and channel 4 runs through
        // its own converter.
        for (std::uint32_t p = 0; p < numChannels / 2; ++p)
            pairs.push_back (std::make_unique<FirPairDownConverter> (firBlockLength, transitionPercent,
                                                                     getKernelSet (Instructions::best),
                                                                     converters.front()->getOrder()));
    }

    fifo.setNumChannels (numChannels);
    channelStarts.assign (numChannels, nullptr);
    prepareBuffers (maxInputLength, requiredOutput);
    clear();
}

void DownSampler::prepareBuffers (std::uint32_t maxInput, std::uint32_t required)
{
    computeMaxOutputLength (maxInput);
    requiredOutput = required;
    // Leaves room for one call's longest output on top of waiting frames. A longest output of 130
    // with 128 required gives 130 + 130 = 260; with 512 required it gives 642.
    growFifo (maxOutputLength + std::max (maxOutputLength, required));
}

void DownSampler::reconfigure (std::uint32_t maxInput, std::uint32_t required, std::uint32_t blockLength)
{
    maxInputLength = maxInput;
    // At least 1, because processChannels advances by this length and would loop forever on 0.
    firBlockLength = std::max<std::uint32_t> (1, blockLength);
    setup();
    // setup has sized the FIFO for the previous requirement, so the new one is applied afterwards.
    requiredOutput = required;
    growFifo (maxOutputLength + std::max (maxOutputLength, required));
}

void DownSampler::growFifo (std::uint32_t frames)
{
    // Callers grow the FIFO while frames wait in it, so they depend on setNumSamples keeping the
    // values, and they fetch channel pointers again afterwards.
    if (fifo.getNumFrames() < frames)
        fifo.setNumSamples (frames);
}

std::uint32_t DownSampler::convert (const double* const* input, std::uint32_t c, std::uint32_t offset, std::uint32_t stride,
                                    std::uint32_t n, double*& result) noexcept
{
    const auto* from = input[c] + (std::size_t) offset * stride;

    if (c / 2 < pairs.size())
    {
        // The even channel converts both and stores the second result; the odd one only collects
        // it. Channels must therefore be requested in ascending order within the same run, or
        // pairedOutput would belong to other samples.
        if (c % 2 == 0)
            pairedCount = pairs[c / 2]->process (from, input[c + 1] + (std::size_t) offset * stride, stride, n, result, pairedOutput);
        else
            result = pairedOutput;

        return pairedCount;
    }

    return stride == 1 ? converters[c]->process (from, n, result) : converters[c]->processFrames (from, n, result);
}

void DownSampler::process (const double* const* input, std::uint32_t n, double* const* output, std::uint32_t r)
{
    processChannels (input, 1, n, output, r);
}

void DownSampler::process (const PairInterleavedBuffer& input, double* const* output, std::uint32_t r)
{
    // Channel 3, for example, starts at the second double of pair 1, and a stride of 2 steps over
    // its neighbour.
    for (std::uint32_t c = 0; c < numChannels; ++c)
        channelStarts[c] = input.getPair (c / 2) + c % 2;

    processChannels (channelStarts.data(), 2, input.getNumFrames(), output, r);
}

void DownSampler::processChannels (const double* const* input, std::uint32_t stride, std::uint32_t n,
                                   double* const* output, std::uint32_t r)
{
    // Every channel starts from the same FIFO count, so the member is updated only after the last
    // one.
    const auto before = buffered;

    if (n <= firBlockLength)
    {
        auto left = before;

        for (std::uint32_t c = 0; c < numChannels; ++c)
        {
            double* result = nullptr;
            const auto k = convert (input, c, 0, stride, n, result);
            auto* destination = output[c];

            // With r = 128, 10 frames waiting and 100 new, the output is 18 zeros, the 10, then
            // the 100.
            if (before + k <= r)
            {
                // Short: zeros at the front, then all that waited, then all that is new.
                const auto zeros = r - before - k;
                std::fill (destination, destination + zeros, 0.0);
                std::copy (fifo.getChannel (c), fifo.getChannel (c) + before, destination + zeros);
                std::copy (result, result + k, destination + zeros + before);
                left = 0;
            }
            else
            {
                // Oldest frames go first. With r = 128, 50 waiting and 100 new, all 50 leave the
                // FIFO, 78 new ones follow and 22 wait. With 200 waiting, 128 leave, 72 move up,
                // and all 100 new ones queue behind them.
                const auto fromFifo = std::min (before, r);
                const auto fromNew = std::min (k, r - fromFifo);
                const auto stillWaiting = before - fromFifo;
                auto* waiting = fifo.getChannel (c);
                std::copy (waiting, waiting + fromFifo, destination);
                // Source and destination can overlap, hence memmove.
                std::memmove (waiting, waiting + fromFifo, stillWaiting * sizeof (double));
                std::copy (result, result + fromNew, destination + fromFifo);

                left = stillWaiting + k - fromNew;
                growFifo (left);
                // Growing may have moved the storage, so the pointer is fetched again.
                waiting = fifo.getChannel (c);
                std::copy (result + fromNew, result + k, waiting + stillWaiting);
            }
        }

        buffered = left;
        return;
    }

    // Several runs: everything goes through the FIFO, run by run so that the channels of a pair
    // are converted together. All channels yield the same counts.
    std::uint32_t total = before;

    for (std::uint32_t offset = 0; offset < n;)
    {
        // With runs of 1024, 2500 frames are taken as 1024, 1024 and 452.
        const auto run = std::min (firBlockLength, n - offset);
        std::uint32_t k = 0;

        for (std::uint32_t c = 0; c < numChannels; ++c)
        {
            double* result = nullptr;
            k = convert (input, c, offset, stride, run, result);
            growFifo (total + k);
            std::copy (result, result + k, fifo.getChannel (c) + total);
        }

        total += k;
        offset += run;
    }

    if (total <= r)
    {
        for (std::uint32_t c = 0; c < numChannels; ++c)
        {
            std::fill (output[c], output[c] + (r - total), 0.0);
            std::copy (fifo.getChannel (c), fifo.getChannel (c) + total, output[c] + (r - total));
        }

        buffered = 0;
    }
    else
    {
        // The oldest r frames are delivered and the rest move to the front, where the next call
        // expects them.
        for (std::uint32_t c = 0; c < numChannels; ++c)
        {
            auto* waiting = fifo.getChannel (c);
            std::copy (waiting, waiting + r, output[c]);
            std::memmove (waiting, waiting + r, (total - r) * sizeof (double));
        }

        buffered = total - r;
    }
}

void DownSampler::clear() noexcept
{
    for (auto& converter : converters)
        converter->clear();

    for (auto& pair : pairs)
        pair->clear();

    // The FIFO's samples stay in memory, but reads stop at this count, so they are never
    // delivered.
    buffered = 0;
}
} // namespace polyrate::fir
