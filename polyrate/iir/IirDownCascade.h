#pragma once

#include "polyrate/iir/IirCascadeBase.h"

namespace polyrate
{
//==============================================================================
/**
    Brings a pair-interleaved signal at 2^order times the base rate back down through stages
    order..1 of 2x allpass half-band filters: the minimum-phase path of the oversampling engine.

    The result is pair-interleaved in getWorkA(). The work buffers' frame counts are set by the
    configuration calls only, not by downSample().
*/
class IirDownCascade : public IirCascadeBase
{
public:
    /** numChannels channels, work buffers for 256 frames at up to 2^maxOrder times the rate
        (maxOrder outside 1..maxStages keeps maxStages), order 1, every stage memory 0.0.
    */
    IirDownCascade (std::uint32_t numChannels, std::uint32_t maxOrder);

    /** Down-samples all of input's frames into getWorkA(): frames / 2^order of them, each stage
        halving the count and dropping an odd frame.

        Never allocates. Input with fewer than 2^order frames leaves everything as it was; more
        frames than the work buffers were prepared for are cut to the frames that fit. Pairs are
        processed as far as both the input and this cascade have them.

        @param input  the up-sampled signal, normally blockLength · 2^order frames of the
                      cascade's channel count
    */
    void downSample (const PairInterleavedBuffer& input) noexcept;
};
} // namespace polyrate
