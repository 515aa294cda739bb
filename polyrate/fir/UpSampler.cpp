/*
 * Up-samples all channels of a call, two at a time through pair converters and an odd last one
 * through its own converter, and delivers them either as separate channels or as pair-interleaved
 * frames. Setup builds the converters and buffers and clears the filter state, so it has to come
 * before a stream and not within it. Both process variants route a channel by its index to the
 * same converter, so they share one stream state and may alternate between calls. Output beyond
 * maxOutputLength is cut off.
 */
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
    // Has to run first: the pairs below take their order from the first of the new converters.
    ReSamplerBase::setup();
    pairs.clear();

    // Channels two by two share the long first stage's transforms, at every order.
    if (! converters.empty())
    {
        // Five channels give two pairs, for channels 0/1 and 2/3, and channel 4 stays with
        // converters[4]. The single converters of paired channels exist too, but process does not
        // feed them.
        for (std::uint32_t p = 0; p < numChannels / 2; ++p)
            pairs.push_back (std::make_unique<FirPairUpConverter> (firBlockLength, transitionPercent,
                                                                   getKernelSet (Instructions::best),
                                                                   converters.front()->getOrder()));
    }

    output.setNumChannels (numChannels);
    // Sized here so that process, which is noexcept, only has to overwrite entries.
    results.assign (numChannels, nullptr);
    prepareBuffers (maxInputLength);
    clear();
}

void UpSampler::reconfigure (std::uint32_t maxInput, std::uint32_t blockLength)
{
    // Both values are stored directly and followed by one setup, which rebuilds once and reads
    // maxInputLength for the buffers. A block length of 0 counts as 1.
    maxInputLength = maxInput;
    firBlockLength = std::max<std::uint32_t> (1, blockLength);
    setup();
}

void UpSampler::prepareBuffers (std::uint32_t maxInput)
{
    // Must come before the resize, since it derives maxOutputLength from maxInput.
    computeMaxOutputLength (maxInput);
    output.setNumSamples (maxOutputLength);
}

void UpSampler::splitFrames (const double* frames, std::uint32_t count, double* left, double* right) noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        left[i] = frames[2 * i];
        right[i] = frames[2 * i + 1];
    }
}

// Returns the frames per channel, which are left in output. The input array needs numChannels
// entries, and an entry may be null; it is passed on to the converter as null.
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
            // For a paired channel c is even here, because the loop steps over its partner. With 5
            // channels c takes the values 0, 2 and 4, and 4 / 2 is no longer below the 2 pairs.
            const bool paired = c / 2 < pairs.size();
            const auto count = paired ? pairs[c / 2]->process (input[c], input[c + 1], n, result)
                                      : converters[c]->process (input[c], n, result);

            if (c == 0)
            {
                // Must precede the getChannel calls below, which need the buffer at its size for
                // this call.
                produced = std::min (count, maxOutputLength);
                output.setNumSamples (produced);
            }

            if (paired)
            {
                splitFrames (result, std::min (count, produced), output.getChannel (c), output.getChannel (c + 1));
                ++c;
            }
            else
            {
                std::copy (result, result + std::min (count, produced), output.getChannel (c));
            }
        }

        return produced;
    }

    // The total is known only after the last run, so the buffer starts at its largest size and is
    // trimmed at the end.
    output.setNumSamples (maxOutputLength);

    for (std::uint32_t c = 0; c < numChannels; ++c)
    {
        auto* destination = output.getChannel (c);
        const bool paired = c / 2 < pairs.size();
        std::uint32_t s = 0;

        for (std::uint32_t offset = 0; offset < n;)
        {
            // With n = 2500 and runs of 1024, the runs are 1024, 1024 and 452.
            const auto run = std::min (firBlockLength, n - offset);
            double* result = nullptr;
            // A null channel has to stay null in every run; adding the offset to it would be
            // undefined.
            const auto* from = input[c] != nullptr ? input[c] + offset : nullptr;

            if (paired)
            {
                const auto* fromRight = input[c + 1] != nullptr ? input[c + 1] + offset : nullptr;
                // Since kept never exceeds the room left, s stays within maxOutputLength and the
                // subtraction cannot wrap. The converter receives every run even when the room is
                // used up, so its state keeps pace with the input.
                const auto kept = std::min (pairs[c / 2]->process (from, fromRight, run, result), maxOutputLength - s);
                splitFrames (result, kept, destination + s, output.getChannel (c + 1) + s);
                s += kept;
            }
            else
            {
                const auto kept = std::min (converters[c]->process (from, run, result), maxOutputLength - s);
                std::copy (result, result + kept, destination + s);
                s += kept;
            }

            offset += run;
        }

        produced = s;
        // Skips the right channel, which the pair has already handled.
        c += paired ? 1 : 0;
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
        // Without converters produced is 0, so this empties the buffer and nothing is interleaved.
        interleaved.setNumSamples (produced);

        if (! converters.empty())
            interleaved.interleave (output.getPointers(), numChannels, produced);

        return produced;
    }

    std::uint32_t produced = 0;

    // The pairs' frames are copied as they are.
    const auto numPaired = 2 * (std::uint32_t) pairs.size();

    for (std::uint32_t c = 0; c < numChannels; ++c)
    {
        double* result = nullptr;
        const auto count = c < numPaired ? pairs[c / 2]->process (input[c], input[c + 1], n, result)
                                         : converters[c]->process (input[c], n, result);
        // For a pair this points to interleaved frames and the partner's entry is left alone; for
        // a single channel it points to plain samples. The pointers are read again after the loop,
        // which works because each comes from a different converter.
        results[c] = result;

        if (c == 0)
        {
            produced = std::min (count, maxOutputLength);
            interleaved.setNumSamples (produced);
        }

        if (c < numPaired)
        {
            // The buffer may hold fewer pairs than there are channels. The converter has run by
            // then, so only the copy is skipped and its state stays in step.
            if (c / 2 < interleaved.getNumPairs())
                std::copy (result, result + 2 * (std::size_t) produced, interleaved.getPair (c / 2));

            ++c;
        }
    }

    // Without pairs the buffer interleaves the channels; a last unpaired channel beside pairs
    // fills the first lane of its pair, the spare lane is 0.0.
    if (numPaired == 0)
        interleaved.interleave (results.data(), numChannels, produced);
    else if (numPaired < numChannels && numPaired / 2 < interleaved.getNumPairs())
    {
        // With 5 channels numPaired is 4, so channel 4 goes to the first lane of pair 2.
        const auto* result = results[numPaired];
        auto* destination = interleaved.getPair (numPaired / 2);

        for (std::uint32_t i = 0; i < produced; ++i)
        {
            destination[2 * i] = result[i];
            destination[2 * i + 1] = 0.0;
        }
    }

    return produced;
}

void UpSampler::clear() noexcept
{
    // Covers single and pair converters alike, so no channel keeps samples of the old stream. The
    // output buffer is not touched.
    for (auto& converter : converters)
        converter->clear();

    for (auto& pair : pairs)
        pair->clear();
}
} // namespace polyrate::fir
