#pragma once

#include "polyrate/AlignedAllocator.h"

#include <cstdint>

namespace polyrate
{
//==============================================================================
/**
    Multichannel audio as one contiguous, 64-byte-aligned array of doubles per channel, with an
    array of channel pointers: the form host buffers and the FIR resamplers use.

    The frame count and the capacity are kept apart, so a block can be shorter than the storage
    without reallocating. Pointers stay valid until the next call that can reallocate
    (setNumChannels, setNumSamples to more frames than the capacity, reserve).
*/
class ChannelBuffer
{
public:
    /** A buffer of numChannels channels holding numFrames zeros each. */
    explicit ChannelBuffer (std::uint32_t numChannels = 2, std::uint32_t numFrames = 256);

    /** Adds empty channels or frees removed ones; every channel then gets room for the capacity
        and the length of channel 0 (new values 0.0).
    */
    void setNumChannels (std::uint32_t numChannels);

    /** Sets every channel to m frames; frames beyond the old count are 0.0. Allocates only when m
        exceeds the capacity.
    */
    void setNumSamples (std::uint32_t m);

    /** Makes room for c frames per channel, keeping the values. */
    void reserve (std::uint32_t c);

    /** Sets every value of every channel to x. */
    void fill (double x) noexcept;

    /** One pointer per channel; null for a channel that holds no values. */
    double* const* getPointers() noexcept { return pointers.data(); }
    const double* const* getPointers() const noexcept { return pointers.data(); }

    double* getChannel (std::uint32_t channel) noexcept { return pointers[channel]; }
    const double* getChannel (std::uint32_t channel) const noexcept { return pointers[channel]; }

    std::uint32_t getNumChannels() const noexcept { return (std::uint32_t) channels.size(); }
    std::uint32_t getNumFrames() const noexcept { return numFrames; }
    std::uint32_t getCapacity() const noexcept { return capacity; }

private:
    void updatePointers();

    std::vector<AlignedVector<double>> channels;
    std::vector<double*> pointers;
    std::uint32_t numFrames = 0;
    std::uint32_t capacity = 0;
};
} // namespace polyrate
