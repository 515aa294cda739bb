#include "polyrate/fir/UpSampler.h"

#include <algorithm>

namespace polyrate::fir
{
UpSampler::UpSampler (std::uint32_t numChannelsToUse, double transitionPercentToUse,
                      std::uint32_t firBlockLengthToUse, double factor)
    : ReSamplerBase (numChannelsToUse, transitionPercentToUse, firBlockLengthToUse, factor)
{
    // The base class cannot call the derived setup itself.
    UpSampler::setup();
}

UpSampler::~UpSampler() = default;

void UpSampler::setup()
{
    ReSamplerBase::setup();
    output.setNumChannels (numChannels);
    results.assign (numChannels, nullptr);
    prepareBuffers (maxInputLength);
    clear();
}

void UpSampler::reconfigure (std::uint32_t maxInput, std::uint32_t blockLength)
{
    maxInputLength = maxInput;
    firBlockLength = std::max<std::uint32_t> (1, blockLength);
    setup();
}

void UpSampler::prepareBuffers (std::uint32_t maxInput)
{
    computeMaxOutputLength (maxInput);
    output.setNumSamples (maxOutputLength);
}

std::uint32_t UpSampler::process (const double* const* input, std::uint32_t n) noexcept
{
    if (converters.empty())
    {
        output.setNumSamples (0);
        return 0;
    }

    std::uint32_t produced = 0;

    if (n <= firBlockLength)
    {
        // One run per converter: the count is known after the first channel, so the output is
        // sized to it before anything is copied (it only grows by what is new, instead of being
        // set to its largest size and back on every call). All channels yield the same count.
        for (std::uint32_t c = 0; c < numChannels; ++c)
        {
            double* result = nullptr;
            const auto count = converters[c]->process (input[c], n, result);

            if (c == 0)
            {
                produced = std::min (count, maxOutputLength);
                output.setNumSamples (produced);
            }

            std::copy (result, result + std::min (count, produced), output.getChannel (c));
        }

        return produced;
    }

    output.setNumSamples (maxOutputLength);

    for (std::uint32_t c = 0; c < numChannels; ++c)
    {
        auto* destination = output.getChannel (c);
        std::uint32_t s = 0;

        for (std::uint32_t offset = 0; offset < n;)
        {
            const auto run = std::min (firBlockLength, n - offset);
            double* result = nullptr;
            const auto count = converters[c]->process (input[c] + offset, run, result);
            const auto kept = std::min (count, maxOutputLength - s);
            std::copy (result, result + kept, destination + s);
            s += kept;
            offset += run;
        }

        produced = s;
    }

    output.setNumSamples (produced);
    return produced;
}

std::uint32_t UpSampler::process (const double* const* input, std::uint32_t n, PairInterleavedBuffer& interleaved) noexcept
{
    if (converters.empty() || n > firBlockLength)
    {
        // Several runs per converter land in the output first.
        const auto produced = process (input, n);
        interleaved.setNumSamples (produced);

        if (! converters.empty())
            interleaved.interleave (output.getPointers(), numChannels, produced);

        return produced;
    }

    std::uint32_t produced = 0;

    for (std::uint32_t c = 0; c < numChannels; ++c)
    {
        double* result = nullptr;
        const auto count = converters[c]->process (input[c], n, result);
        results[c] = result;

        if (c == 0)
            produced = std::min (count, maxOutputLength);
    }

    interleaved.setNumSamples (produced);
    interleaved.interleave (results.data(), numChannels, produced);
    return produced;
}

void UpSampler::clear() noexcept
{
    for (auto& converter : converters)
        converter->clear();
}
} // namespace polyrate::fir
