#pragma once

#include "polyrate/ChannelBuffer.h"
#include "polyrate/PairInterleavedBuffer.h"
#include "polyrate/fir/FirPairUpConverter.h"
#include "polyrate/fir/ReSamplerBase.h"

#include <memory>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    Raises every channel of a block by a fixed power of two through one FirConverter per channel
    (one FirPairUpConverter per pair of channels), into an output buffer of its own.

    While the converters fill, a call returns fewer frames than its input yields (none at first);
    afterwards every call returns factor * n frames. The caller must take any count from 0 to
    getMaxOutputLength().
*/
class UpSampler : public ReSamplerBase
{
public:
    /** Builds the converters (see setup). The output starts as 2 channels of 256 frames.

        @param factor  2^k, k from 1 to maxSupportedOrder
    */
    UpSampler (std::uint32_t numChannels, double transitionPercent, std::uint32_t firBlockLength, double factor);

    ~UpSampler() override;

    /** Rebuilds the converters, gives the output its channels and size, clears all history. */
    void setup() override;

    /** Stores the longest input per call and the longest run per converter call, then runs
        setup.
    */
    virtual void reconfigure (std::uint32_t maxInputLength, std::uint32_t firBlockLength);

    /** Sizes the output for calls of up to maxInputLength frames; history is kept. */
    virtual void prepareBuffers (std::uint32_t maxInputLength);

    //==============================================================================
    /** Up-samples n frames (at most getMaxInputLength()) of every channel.

        @returns the number of frames now in getOutput(), 0 to getMaxOutputLength()
    */
    std::uint32_t process (const double* const* input, std::uint32_t n) noexcept;

    /** Up-samples as process does, but leaves the frames pair-interleaved in `interleaved`
        (sized to them, within its capacity) straight from the converters; getOutput() then keeps
        what it held.

        @returns the number of frames now in `interleaved`
    */
    std::uint32_t process (const double* const* input, std::uint32_t n, PairInterleavedBuffer& interleaved) noexcept;

    /** Forgets the history of every converter. */
    void clear() noexcept;

    /** The frames of the last process call, one channel per converter. */
    ChannelBuffer& getOutput() noexcept { return output; }
    const ChannelBuffer& getOutput() const noexcept { return output; }

private:
    /** A pair converter's `count` frames into two plain channels. */
    static void splitFrames (const double* frames, std::uint32_t count, double* left, double* right) noexcept;

    ChannelBuffer output { 2, 256 };
    std::vector<const double*> results; // one converter's output per channel
    std::vector<std::unique_ptr<FirPairUpConverter>> pairs; // channels 2p and 2p + 1

};

//==============================================================================
/** The up-sampler for one sample type; the library uses doubles only. */
template <typename T>
class TUpSampler;

template <>
class TUpSampler<double> : public UpSampler
{
public:
    using UpSampler::UpSampler;
};
} // namespace polyrate::fir
