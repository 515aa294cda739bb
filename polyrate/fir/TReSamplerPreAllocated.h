#pragma once

#include "polyrate/ChannelBuffer.h"
#include "polyrate/fir/DownSampler.h"
#include "polyrate/fir/UpSampler.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    A set of ready resamplers, one per order: entry k - 1 changes the rate by 2^k. Changing the
    order only changes which entry is used, so it never builds a filter and clears nothing.

    A new set holds no resampler until setMaxOrder, and starts with 2 channels, a longest input of
    256 frames, runs of 1024 frames, a transition band of 4 percent and order 1.
*/
template <typename T>
class TReSamplerPreAllocatedBase
{
public:
    TReSamplerPreAllocatedBase() = default;
    virtual ~TReSamplerPreAllocatedBase();

    //==============================================================================
    /** Stores the channel count and rebuilds every resampler's converters with it. */
    void setNumChannels (std::uint32_t numChannels);

    /** Stores the longest run per converter call and rebuilds every resampler's converters. */
    void setFirBlockLength (std::uint32_t firBlockLength);

    /** Stores the transition band (percent) and rebuilds every resampler's converters. */
    void setTransitionPercent (double transitionPercent);

    /** Selects entry k - 1; ignored unless 1 <= k <= getNumResamplers(). */
    void setOrder (std::uint32_t k) noexcept;

    //==============================================================================
    std::uint32_t getOrder() const noexcept { return order; }
    std::uint32_t getNumResamplers() const noexcept { return (std::uint32_t) resamplers.size(); }
    std::uint32_t getNumChannels() const noexcept { return numChannels; }
    std::uint32_t getMaxInputLength() const noexcept { return maxInputLength; }
    std::uint32_t getFirBlockLength() const noexcept { return firBlockLength; }
    double getTransitionPercent() const noexcept { return transitionPercent; }

    /** The resampler of the current order, or null while the set holds none. */
    T* getCurrent() noexcept { return order >= 1 && order <= resamplers.size() ? resamplers[order - 1].get() : nullptr; }

    /** The resampler of order k (1-based), or null when there is none. */
    T* getResampler (std::uint32_t k) noexcept { return k >= 1 && k <= resamplers.size() ? resamplers[k - 1].get() : nullptr; }

protected:
    /** Keeps entries 0..m-1 and creates the missing ones, factor 2^(i+1) for entry i, with the
        set's channels, transition band and run length. Returns the index of the first new entry.
    */
    std::uint32_t resize (std::uint32_t m);

    std::vector<std::unique_ptr<T>> resamplers;
    std::uint32_t numChannels = 2;
    std::uint32_t maxInputLength = 256;
    std::uint32_t firBlockLength = 1024;
    double transitionPercent = 4.0;
    std::uint32_t order = 1;
};

//==============================================================================
/** The up-samplers of orders 1 to maxOrder, for one sample type; the library uses doubles. */
template <typename T>
class TUpSamplerPreAllocated;

template <>
class TUpSamplerPreAllocated<double> : public TReSamplerPreAllocatedBase<TUpSampler<double>>
{
public:
    ~TUpSamplerPreAllocated() override;

    /** Keeps or creates up-samplers for orders 1..m (destroying those above) and sizes the new
        ones for the set's longest input.
    */
    void setMaxOrder (std::uint32_t m);

    /** Stores the longest input per call and sizes every up-sampler's output for it. */
    void setMaxInputLength (std::uint32_t maxInputLength);

    /** Up-samples through the current order's resampler.

        @returns the number of frames in its output (0 while the set holds none)
    */
    std::uint32_t process (const double* const* input, std::uint32_t n) noexcept;

    /** Up-samples through the current order's resampler into pair-interleaved frames (none while
        the set holds none).

        @returns the number of frames in `interleaved`
    */
    std::uint32_t process (const double* const* input, std::uint32_t n, PairInterleavedBuffer& interleaved) noexcept;
};

/** The down-samplers of orders 1 to maxOrder, for one sample type; the library uses doubles. */
template <typename T>
class TDownSamplerPreAllocated;

template <>
class TDownSamplerPreAllocated<double> : public TReSamplerPreAllocatedBase<TDownSampler<double>>
{
public:
    ~TDownSamplerPreAllocated() override;

    /** Keeps or creates down-samplers for orders 1..m (destroying those above) and sizes the new
        ones for the set's limits.
    */
    void setMaxOrder (std::uint32_t m);

    /** Stores the longest input per call and the largest request, and sizes every down-sampler
        for them.
    */
    void setMaxInputLength (std::uint32_t maxInputLength, std::uint32_t requiredOutput);

    /** Sets output to r frames and fills them from input through the current order's
        resampler (with zeros while the set holds none).
    */
    void process (const ChannelBuffer& input, ChannelBuffer& output, std::uint32_t r);

    /** process, from pair-interleaved frames. */
    void process (const PairInterleavedBuffer& input, ChannelBuffer& output, std::uint32_t r);

    std::uint32_t getRequiredOutput() const noexcept { return requiredOutput; }

private:
    std::uint32_t requiredOutput = 256;
};
} // namespace polyrate::fir
