#pragma once

#include "polyrate/ChannelBuffer.h"
#include "polyrate/PairInterleavedBuffer.h"
#include "polyrate/fir/FirPairDownConverter.h"
#include "polyrate/fir/ReSamplerBase.h"

#include <memory>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    Lowers every channel of a block by a fixed power of two through one FirConverter per channel
    (one FirPairDownConverter per pair of channels) and delivers exactly the number of
    frames the caller asks for.

    The converters' counts vary while they fill and need not match the request, so a FIFO sits
    behind them: frames beyond the request wait there for the next call, and while the converters
    and the FIFO together fall short, the block is made up with zeros at its front. The delivered
    stream is the converters' stream delayed by the zeros inserted so far; those zeros are the
    linear-phase path's latency.
*/
class DownSampler : public ReSamplerBase
{
public:
    /** Builds the converters (see setup). The FIFO starts as 2 channels of 256 frames and the
        required output at firBlockLength.

        @param factor  2^k, k from 1 to maxSupportedOrder: the input rate over the output rate
    */
    DownSampler (std::uint32_t numChannels, double transitionPercent, std::uint32_t firBlockLength, double factor);

    ~DownSampler() override;

    /** Rebuilds the converters, gives the FIFO its channels and size, clears all history. */
    void setup() override;

    /** Sizes the FIFO for calls of up to maxInputLength input frames that ask for up to
        requiredOutput frames; it never shrinks. History and FIFO contents are kept.
    */
    virtual void prepareBuffers (std::uint32_t maxInputLength, std::uint32_t requiredOutput);

    /** Stores the longest input per call and the longest run per converter call, runs setup,
        then applies the FIFO rule of prepareBuffers for requiredOutput.
    */
    virtual void reconfigure (std::uint32_t maxInputLength, std::uint32_t requiredOutput, std::uint32_t firBlockLength);

    //==============================================================================
    /** Down-samples n input frames of every channel and writes exactly r frames to every output
        channel (each must have room for them).

        Allocates only when the FIFO must hold more than it was prepared for.
    */
    void process (const double* const* input, std::uint32_t n, double* const* output, std::uint32_t r);

    /** process, reading the input channels straight from pair-interleaved frames (all of
        input's frames; it must hold at least as many channels as the converters).
    */
    void process (const PairInterleavedBuffer& input, double* const* output, std::uint32_t r);

    /** Forgets the history of every converter and empties the FIFO. */
    void clear() noexcept;

    /** Frames waiting in the FIFO (the same for every channel). */
    std::uint32_t getNumBuffered() const noexcept { return buffered; }

    std::uint32_t getRequiredOutput() const noexcept { return requiredOutput; }

    /** The FIFO's frame count: how much it holds without growing. */
    std::uint32_t getFifoLength() const noexcept { return fifo.getNumFrames(); }

private:
    void growFifo (std::uint32_t frames);

    // Both forms of process: channel c's samples are input[c][i * stride].
    void processChannels (const double* const* input, std::uint32_t stride, std::uint32_t n, double* const* output,
                          std::uint32_t r);

    // Channel c's next n samples from frame `offset` on. Channels 2p and 2p + 1 go through
    // one pair converter, asked for channel 2p first; channel 2p + 1 then takes its output.
    std::uint32_t convert (const double* const* input, std::uint32_t c, std::uint32_t offset, std::uint32_t stride,
                           std::uint32_t n, double*& result) noexcept;

    std::vector<const double*> channelStarts; // where each channel starts in pair-interleaved input
    std::vector<std::unique_ptr<FirPairDownConverter>> pairs;
    double* pairedOutput = nullptr; // the second channel's output of the last pair converted
    std::uint32_t pairedCount = 0;

    ChannelBuffer fifo { 2, 256 };
    std::uint32_t buffered = 0;
    std::uint32_t requiredOutput;
};

//==============================================================================
/** The down-sampler for one sample type; the library uses doubles only. */
template <typename T>
class TDownSampler;

template <>
class TDownSampler<double> : public DownSampler
{
public:
    using DownSampler::DownSampler;
};
} // namespace polyrate::fir
