/*
 * Keeps one sample vector per channel and a parallel array of raw pointers into them. Whatever may
 * move the storage ends by rebuilding that array, so a pointer fetched earlier must not be kept
 * across a resize or reserve.
 */
#include "polyrate/ChannelBuffer.h"

#include <algorithm>

namespace polyrate
{
ChannelBuffer::ChannelBuffer (std::uint32_t numChannels, std::uint32_t numFramesToUse)
    : capacity (numFramesToUse)
{
    setNumChannels (numChannels);

    if (numFramesToUse > 0)
    {
        numFrames = numFramesToUse;

        for (auto& channel : channels)
            channel.resize (numFrames, 0.0);

        updatePointers();
    }
}

void ChannelBuffer::setNumChannels (std::uint32_t numChannels)
{
    channels.resize (numChannels);

    // Added channels take the first channel's length, which is 0 when there were none before, as
    // in the constructor.
    const auto length = channels.empty() ? std::size_t (0) : channels.front().size();

    for (auto& channel : channels)
    {
        channel.reserve (capacity);
        channel.resize (length, 0.0);
    }

    updatePointers();
}

void ChannelBuffer::setNumSamples (std::uint32_t m)
{
    if (m == numFrames)
        return;

    reserve (m);
    numFrames = m;
    capacity = std::max (capacity, m);

    // Going from 512 to 64 and back to 512 frames reallocates nothing, but samples from 64 on
    // return as zeros.
    for (auto& channel : channels)
        channel.resize (m, 0.0);

    updatePointers();
}

void ChannelBuffer::reserve (std::uint32_t c)
{
    if (capacity >= c)
        return;

    capacity = c;

    for (auto& channel : channels)
        channel.reserve (c);

    updatePointers();
}

void ChannelBuffer::fill (double x) noexcept
{
    for (auto& channel : channels)
        std::fill (channel.begin(), channel.end(), x);
}

void ChannelBuffer::updatePointers()
{
    // Sized to the channel count once per reallocation path; never on the audio path.
    pointers.resize (channels.size());

    // A channel with reserved storage but no samples still gets null.
    for (std::size_t i = 0; i < channels.size(); ++i)
        pointers[i] = channels[i].empty() ? nullptr : channels[i].data();
}
} // namespace polyrate
