/*
 * Carries the gain states and the meter from block to block: startBlock only reads the wet state
 * to pick a mode, and mix then advances what is stored.
 */
#include "dsp/OutputMixer.h"

namespace wavelith
{
OutputMixer::OutputMixer()
    : meter (std::make_unique<MeterState>())
{
}

OutputMixer::Block OutputMixer::startBlock (Double2 wetTarget, Double2 outputGainTarget, Double2 inputGainTarget,
                                            double gainCoefficient, double meterCoefficient) const noexcept
{
    Block block;
    // Targets of 1 with both states at 0.5 multiply to 0.25, not 1, so that block is blended.
    block.mode = classifyMix (wetTarget, wetState);
    block.gainCoefficient = gainCoefficient;
    block.meterCoefficient = meterCoefficient;
    block.wetTarget = wetTarget;
    block.outputGainTarget = outputGainTarget;
    block.inputGainTarget = inputGainTarget;
    return block;
}

void OutputMixer::mix (double* wet, const double* dry, std::uint32_t numFrames, const Block& block) noexcept
{
    // The mode is not chosen again here, so it must still match wetState: no reset between
    // startBlock and mix.
    mixAndMeasure (wet, dry, numFrames, block.mode, block.gainCoefficient, block.meterCoefficient,
                   block.wetTarget, wetState, block.outputGainTarget, outputGainState, block.inputGainTarget, *meter);
}

void OutputMixer::reset (Double2 wet, Double2 outputGain) noexcept
{
    wetState = wet;
    outputGainState = outputGain;
    *meter = MeterState();
}

} // namespace wavelith
