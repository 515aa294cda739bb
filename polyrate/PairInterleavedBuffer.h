#pragma once

#include "polyrate/AlignedAllocator.h"

#include <cstdint>

namespace polyrate
{
//==============================================================================
/**
    Multichannel audio taken two channels at a time: pair p holds frames of (channel 2p,
    channel 2p + 1) as consecutive doubles, so one 128-bit vector carries one frame of two
    channels. This is the form the IIR stages and the waveshaper process.

    With an odd channel count the second lane of the last pair is a spare lane. Every pair array
    starts on a 64-byte boundary. The frame count and the capacity are kept apart, so a block can
    be shorter than the storage without reallocating.
*/
class PairInterleavedBuffer
{
public:
    /** Two channels of 256 frames, all 0.0. */
    PairInterleavedBuffer();

    /** Resizes the list of pairs to hold n channels; removed pairs are freed, new ones get room
        for the capacity and hold the current frame count of zeros.
    */
    void setNumChannels (std::uint32_t n);

    /** Makes room for c frames in every pair array, keeping the values. */
    void reserve (std::uint32_t c);

    /** Sets the frame count; frames beyond the old count are 0.0. Shrinking keeps the storage,
        and growing allocates only beyond the capacity.
    */
    void setNumSamples (std::uint32_t m);

    /** Sets every double of every pair array (spare lanes included) to x. */
    void fill (double x) noexcept;

    /** Copies `frames` values of `channelCount` plain channels into the pairs, two channels per
        pair. With an odd count the buffer is first filled with zeros, so the spare lane is 0.0.
        The frame count is not changed: size the buffer first.

        @returns true when every channel found a pair; false for no channels, a buffer without
                 pairs, or more channels than the pairs hold (those that fit are still copied)
    */
    bool interleave (const double* const* channelData, std::uint32_t channelCount, std::uint32_t frames) noexcept;

    /** Copies `frames` frames of the first `channelCount` channels out into plain channels.

        @returns false, copying nothing, when the buffer has fewer channels or frames than asked
                 for, or when channelCount is 0
    */
    bool deinterleave (double* const* channelData, std::uint32_t channelCount, std::uint32_t frames) const noexcept;

    /** The frames of pair p: 2 × getNumFrames() doubles, lane 0 first. */
    double* getPair (std::uint32_t p) noexcept { return pairs[p].data(); }
    const double* getPair (std::uint32_t p) const noexcept { return pairs[p].data(); }

    std::uint32_t getNumPairs() const noexcept { return (std::uint32_t) pairs.size(); }
    std::uint32_t getNumChannels() const noexcept { return numChannels; }
    std::uint32_t getNumFrames() const noexcept { return numFrames; }
    std::uint32_t getCapacity() const noexcept { return capacity; }

private:
    std::vector<AlignedVector<double>> pairs;
    std::uint32_t numChannels = 0;
    std::uint32_t capacity = 256;
    std::uint32_t numFrames = 256;
};
} // namespace polyrate
