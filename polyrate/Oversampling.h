#pragma once

#include "polyrate/ChannelBuffer.h"
#include "polyrate/iir/IirDownCascade.h"
#include "polyrate/iir/IirUpCascade.h"
#include "polyrate/OversamplingSettings.h"
#include "polyrate/PairInterleavedBuffer.h"
#include "polyrate/fir/TReSamplerPreAllocated.h"

#include <array>
#include <cstdint>

namespace polyrate
{
//==============================================================================
/**
    The oversampling engine: raises a block of audio to 2^order times its rate (order 0 to
    maxSupportedOrder), hands it out pair-interleaved for processing in place, and brings it
    back down.

    Two interchangeable paths are chosen at run time: linear phase, through FIR resamplers
    (fir/), whose latency the engine measures once per order at construction; and minimum phase,
    through allpass half-band cascades (iir/), whose latency it reports as zero. Everything either path needs
    exists from construction on, so changing the order or the path never builds a filter.

    Per block: upSample, process upSampledOutput() in place, downSample, copy downSampledOutput()
    out. setOrder and setLinearPhase may be called between blocks, setMaxBlockLength whenever
    blocks get longer. Nothing here locks; calls must be serialised by the caller.
*/
template <typename SampleType>
class TOversampling;

template <>
class TOversampling<double>
{
public:
    /** Builds and sizes every part for the settings, measures the linear-phase latency of every
        order, and starts at the settings' order and path. maxOrder is kept within 1 to
        maxSupportedOrder.

        @throws std::bad_alloc
    */
    explicit TOversampling (OversamplingSettings settings);

    ~TOversampling();

    TOversampling (const TOversampling&) = delete;
    TOversampling& operator= (const TOversampling&) = delete;

    //==============================================================================
    /** Sets the order. 0 routes both directions through plain copies and leaves the resamplers
        as they are; another value selects it in every component that has it. On the
        linear-phase path a change of order clears the new order's FIR resamplers, so that they
        start from silence instead of replaying what they last heard; nothing else is cleared.
    */
    void setOrder (std::uint32_t order);

    /** Chooses the path. Switching while the order is not 0 clears history: to linear phase,
        both FIR resamplers of the current order and the IIR up cascade; to minimum phase, the
        FIR down-sampler of the current order (FIFO included) and the IIR down cascade. So the
        linear-phase path always starts from silence. The same value, or order 0, changes
        nothing else.
    */
    void setLinearPhase (bool linearPhase);

    /** Sizes every buffer for blocks of up to n frames. Call it before the first upSample with
        more frames than the current maxBlockLength. Allocates.
    */
    void setMaxBlockLength (std::uint32_t n);

    //==============================================================================
    /** Up-samples n frames (at most maxBlockLength) of the upChannelCount channels.

        On the FIR path the count varies while the resamplers fill (fewer frames, none at first);
        on the IIR path it is always n * 2^order.

        @returns the number of frames in upSampledOutput()
    */
    std::uint32_t upSample (const double* const* input, std::uint32_t n);

    /** The last up-sampled block, to be processed in place before downSample. */
    PairInterleavedBuffer& upSampledOutput() noexcept;

    /** Down-samples `input`, normally upSampledOutput() after processing, to n frames, the n of
        the matching upSample. The FIR path always delivers n frames, with leading zeros while
        its resamplers fill; the IIR path takes its frame count from input.

        Allocates only if a FIR down-sampler's FIFO must grow beyond what was prepared.
    */
    void downSample (const PairInterleavedBuffer& input, std::uint32_t n);

    /** The last down-sampled block, at least n frames. */
    PairInterleavedBuffer& downSampledOutput() noexcept;

    /** The up-sampled block when upOutputLayout is plain. */
    const ChannelBuffer& upSampledPlainOutput() noexcept;

    /** The down-sampled block when downOutputLayout is plain (FIR path). */
    const ChannelBuffer& downSampledPlainOutput() const noexcept { return downPlainOut; }

    //==============================================================================
    /** The linear-phase latency of the current order, in input-rate samples; 0 at order 0 and on
        the minimum-phase path. This is what the host is told.
    */
    std::uint32_t latencySamples() const noexcept;

    /** The largest linear-phase latency over orders 1 to maxOrder: what a delay that has to
        follow every configuration must hold. Fixed at construction.
    */
    std::uint32_t maxLatencySamples() const noexcept;

    /** The live configuration: order, linearPhase and maxBlockLength follow the setters. */
    const OversamplingSettings& getSettings() const noexcept { return settings; }

private:
    void clearCurrentFirResamplers() noexcept;

    void prepareBuffers (std::uint32_t maxBlockLength);
    void measureLatencies();
    bool firActive() const noexcept { return settings.order != 0 && settings.linearPhase; }

    OversamplingSettings settings;
    fir::TUpSamplerPreAllocated<double> firUp;
    fir::TDownSamplerPreAllocated<double> firDown;
    IirUpCascade iirUp;
    IirDownCascade iirDown;
    PairInterleavedBuffer downInterleavedOut;
    ChannelBuffer downPlainOut;
    ChannelBuffer downPlainIn;
    PairInterleavedBuffer upInterleavedOut;
    ChannelBuffer upPlainOut;
    std::array<std::uint32_t, maxSupportedOrder> latencyTable {}; // entry k - 1: order k
};
} // namespace polyrate
