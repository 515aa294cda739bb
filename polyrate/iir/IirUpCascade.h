#pragma once

#include "polyrate/iir/IirCascadeBase.h"

namespace polyrate
{
//==============================================================================
/**
    Raises plain channels to 2^order times their rate through stages 1..order of 2x allpass
    half-band filters, with no latency beyond the filters' own small, frequency-dependent delay:
    the minimum-phase path of the oversampling engine.

    The result is pair-interleaved in getWorkB(). Each stage runs at its lower rate, two channels
    at a time; with an odd channel count the spare lane carries zeros.
*/
class IirUpCascade : public IirCascadeBase
{
public:
    /** numChannels channels, work buffers for 256 frames at up to 2^maxOrder times the rate
        (maxOrder outside 1..maxStages keeps maxStages), order 1, every stage memory 0.0.
    */
    IirUpCascade (std::uint32_t numChannels, std::uint32_t maxOrder);

    /** Up-samples numFrames frames of every channel into getWorkB(), which then holds exactly
        numFrames · 2^order new frames at its start; its frame count is blockLength · 2^order.

        Never allocates. A call of 0 frames leaves everything as it was; more frames than the
        work buffers were prepared for are cut to the frames that fit.

        @param input      getNumChannels() pointers, each to numFrames values
        @param numFrames  frames per channel, at most getBlockLength()
    */
    void upSample (const double* const* input, std::uint32_t numFrames) noexcept;
};
} // namespace polyrate
