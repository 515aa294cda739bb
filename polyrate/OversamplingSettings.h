#pragma once

#include <cstdint>

namespace polyrate
{
/** The highest oversampling order the library has filters for: factor 2^5 = 32. The IIR
    cascades have one half-band stage per order, the FIR sets one resampler pair per order, and
    the engine's latency table one entry per order; adding an order means raising this and
    designing its IIR stage (iir/IirCascadeBase.h).
*/
inline constexpr std::uint32_t maxSupportedOrder = 5;

/** How a buffer holds several channels. */
enum class SampleLayout : std::uint32_t
{
    interleaved = 0, ///< a PairInterleavedBuffer: channels two by two in frames of two doubles
    plain = 1        ///< a ChannelBuffer or an array of channel pointers: one array per channel
};

//==============================================================================
/**
    The configuration of an oversampling engine (TOversampling), copied into it on construction.
    The engine keeps the copy as its live configuration and rewrites order, linearPhase and
    maxBlockLength in it; everything else is fixed for the engine's life.

    The defaults are the values the plug-in uses.
*/
struct OversamplingSettings
{
    /** The highest order prepared, 1 to maxSupportedOrder: one FIR resampler pair exists per
        order up to it.
    */
    std::uint32_t maxOrder = maxSupportedOrder;

    /** Channels that are down-sampled. */
    std::uint32_t downChannelCount = 2;

    /** Channels that are up-sampled. */
    std::uint32_t upChannelCount = 2;

    /** The most input-rate frames per upSample call; every buffer is sized from it. */
    std::uint32_t maxBlockLength = 128;

    /** Where upSample leaves its result; the plug-in takes pair-interleaved frames. */
    SampleLayout upOutputLayout = SampleLayout::interleaved;

    /** The up-sampling input: channel pointers. */
    SampleLayout upInputLayout = SampleLayout::plain;

    /** Where downSample leaves its result. */
    SampleLayout downOutputLayout = SampleLayout::interleaved;

    /** The down-sampling input: the (processed) up-sampled pair frames. */
    SampleLayout downInputLayout = SampleLayout::interleaved;

    /** The current order: factor 2^order, 0 for none. */
    std::uint32_t order = 1;

    /** True for the linear-phase (FIR) path, false for the minimum-phase (IIR) path. */
    bool linearPhase = false;

    /** The longest run of input samples handed to one FIR converter call, and the length the
        converters are built for.
    */
    std::uint32_t firBlockLength = 1024;

    /** The FIR filters' transition band: the -3 dB point's distance from the lower Nyquist
        frequency, in percent of it.
    */
    double firTransitionPercent = 4.0;
};
} // namespace polyrate
