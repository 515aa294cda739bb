/*
 * Blends shaped and dry audio while integrating the power of each, then turns the two powers into
 * a gain reading in dB. classifyMix picks the mode that mixAndMeasure takes, and the mode selects
 * a loop with or without the blend, or no loop at all. Gains, wet amounts and powers live with the
 * caller and carry over from block to block, so the mode has to be chosen from the states as they
 * stand before the block runs.
 */
#include "dsp/MixAndMeasure.h"

#include "dsp/SmoothingCoefficients.h"

#include <cmath>

namespace wavelith
{
namespace
{
// 10 / ln 10, and the smallest normal single-precision value as the floor under silence.
constexpr double decibelsPerNeper = 4.3429448190325175;
constexpr double silenceFloor = 1.1754943508222875e-38;

// A NaN or infinity would never leave a one-pole state, because each step builds on the previous
// value. Each lane is tested alone, so one bad channel does not reset the other.
Double2 restartIfNotFinite (Double2 power) noexcept
{
    return { std::isfinite (power[0]) ? power[0] : 0.0, std::isfinite (power[1]) ? power[1] : 0.0 };
}

template <bool blend>
void mixFrames (double* wet, const double* dry, std::uint32_t numFrames,
                Double2 gainCoefficient, Double2 meterCoefficient,
                Double2 wetTargets, Double2& wetStates,
                Double2 outputGainTargets, Double2& outputGainStates,
                MeterState& meter) noexcept
{
    auto wetState = wetStates;
    auto gain = outputGainStates;
    auto wetPower = meter.wetPower;
    auto dryPower = meter.dryPower;

    for (std::uint32_t frame = 0; frame < numFrames; ++frame)
    {
        auto* out = wet + 2 * (std::size_t) frame;

        // Without the blend, targets and states are already 1, so a step would change nothing.
        if constexpr (blend)
            wetState = onePoleStep (wetState, wetTargets, gainCoefficient);

        gain = onePoleStep (gain, outputGainTargets, gainCoefficient);

        // Taken before the store below overwrites the frame: the meter needs the shaped sample,
        // not the blend.
        const auto w = gain * Double2::load (out);
        const auto d = Double2::load (dry + 2 * (std::size_t) frame);

        if constexpr (blend)
            ((w - d) * wetState + d).store (out);
        else
            w.store (out);

        wetPower = onePoleStep (wetPower, w * w, meterCoefficient);
        dryPower = onePoleStep (dryPower, d * d, meterCoefficient);
    }

    wetStates = wetState;
    outputGainStates = gain;
    meter.wetPower = restartIfNotFinite (wetPower);
    meter.dryPower = restartIfNotFinite (dryPower);
}
} // namespace

MixMode classifyMix (Double2 wetTargets, Double2 wetStates) noexcept
{
    const auto w0 = wetTargets[0], w1 = wetTargets[1];
    const auto s0 = wetStates[0], s1 = wetStates[1];
    // For amounts from 0 to 1 the product is 1 only if all four are. A NaN makes it NaN, which
    // fails both tests and ends in mixed.
    const auto product = ((w0 * w1) * s0) * s1;

    if (product == 1.0)
        return MixMode::fullyWet;

    // One zero factor is enough for a zero product, as when fading in from 0 toward 1, so each
    // value is tested too.
    if (product == 0.0 && w0 == 0.0 && w1 == 0.0 && s0 == 0.0 && s1 == 0.0)
        return MixMode::fullyDry;

    return MixMode::mixed;
}

double toDecibels (double power) noexcept
{
    return decibelsPerNeper * std::log (power + silenceFloor);
}

void mixAndMeasure (double* wet, const double* dry, std::uint32_t numFrames, MixMode mode,
                    double gainCoefficient, double meterCoefficient,
                    Double2 wetTargets, Double2& wetStates,
                    Double2 outputGainTargets, Double2& outputGainStates,
                    Double2 inputGainTargets, MeterState& meter) noexcept
{
    if (mode == MixMode::fullyDry)
    {
        // Powers and gain states keep their values and resume from there in the next block that is
        // not fully dry.
        meter.gainDb = Double2();
        return;
    }

    // With no frames the states stay put, but the reading is still recomputed from the stored
    // powers.
    if (wet == nullptr || dry == nullptr)
        numFrames = 0;

    if (mode == MixMode::fullyWet)
        mixFrames<false> (wet, dry, numFrames, Double2 (gainCoefficient), Double2 (meterCoefficient),
                          wetTargets, wetStates, outputGainTargets, outputGainStates, meter);
    else
        mixFrames<true> (wet, dry, numFrames, Double2 (gainCoefficient), Double2 (meterCoefficient),
                         wetTargets, wetStates, outputGainTargets, outputGainStates, meter);

    // The reference is what an identity curve would give: the dry level raised by both gain
    // targets (not the gliding states, so the meter does not dip while a gain glides).
    const auto totalGain = outputGainTargets * inputGainTargets;
    // Gains are squared because these are powers: total gain 2 with dry power 0.25 gives reference
    // 1, so wet power 1 reads 0 dB.
    const auto reference = (totalGain * totalGain) * meter.dryPower;
    meter.gainDb = { toDecibels (meter.wetPower[0]) - toDecibels (reference[0]),
                     toDecibels (meter.wetPower[1]) - toDecibels (reference[1]) };
}

} // namespace wavelith
