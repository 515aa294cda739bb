#pragma once

#include "dsp/MixAndMeasure.h"

#include <cstdint>
#include <memory>

namespace wavelith
{
//==============================================================================
/**
    The end of the audio path: blends the shaped signal with the dry one between the smoothed
    wet amount and output gain, and integrates the gain meter, in one pass (mixAndMeasure). It
    keeps what glides from block to block, the wet and output gain states and the meter, so a
    block hands it only the frames and what the parameters ask for.

    Audio thread, but for construction. Nothing here allocates after construction.
*/
class OutputMixer
{
public:
    /** What one block asks of the mix, fixed for all of its frames. */
    struct Block
    {
        MixMode mode = MixMode::mixed;
        double gainCoefficient = 0.0;  ///< gainAlpha for the wet and output gain states
        double meterCoefficient = 0.0; ///< meterAlpha for the power integrators
        Double2 wetTarget, outputGainTarget;

        /** The input gain's target: the meter measures against an identity curve at both gains. */
        Double2 inputGainTarget;
    };

    /** Wet and output gain states at 1, the meter at zero. */
    OutputMixer();

    /** The block for these targets and coefficients; its mode is decided here, once, from the
        wet targets and where the wet state stands now (a glide that ends inside the block is
        still blended to its end).
    */
    Block startBlock (Double2 wetTarget, Double2 outputGainTarget, Double2 inputGainTarget,
                      double gainCoefficient, double meterCoefficient) const noexcept;

    /** Mixes numFrames interleaved frames of `wet` with those of `dry` in place (see
        mixAndMeasure), moving the states and the meter on by them.
    */
    void mix (double* wet, const double* dry, std::uint32_t numFrames, const Block& block) noexcept;

    /** Puts the states at these values, with no glide left, and the meter at zero. */
    void reset (Double2 wet, Double2 outputGain) noexcept;

    /** The meter as the last mix left it. */
    const MeterState& getMeter() const noexcept { return *meter; }

private:
    Double2 wetState { 1.0, 1.0 };
    Double2 outputGainState { 1.0, 1.0 };

    // 64-byte aligned, on the heap so that the owner need not be.
    std::unique_ptr<MeterState> meter;
};

} // namespace wavelith
