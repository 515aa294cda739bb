#pragma once

#include "dsp/Double2.h"

#include <cstdint>

namespace wavelith
{
//==============================================================================
/** How a block blends the shaped signal with the dry one, decided once per block. */
enum class MixMode
{
    mixed,    ///< the wet amount is, or is gliding, somewhere between 0 and 1: blend per sample
    fullyWet, ///< wet targets and states all exactly 1: the output is the shaped signal
    fullyDry  ///< wet targets and states all exactly 0: the output is the dry signal, untouched
};

//==============================================================================
/**
    The gain meter's integrators, one lane per channel: how loud the shaped and the dry signal
    are, and the difference in dB that the editor shows.

    Starts (and is reset) at all zeros. The processor keeps it in 64-byte-aligned storage.
*/
struct alignas (64) MeterState
{
    /** Smoothed square of the dry signal. */
    Double2 dryPower;

    /** Smoothed square of the shaped signal after the output gain, before the blend. */
    Double2 wetPower;

    /** How many dB the curve adds (positive) or removes, against what an identity curve would
        give at the current gain targets.
    */
    Double2 gainDb;
};

//==============================================================================
/** Chooses the block's mix mode from the two wet targets and the two current wet states.

    `fullyWet` when ((w0 * w1) * s0) * s1 is exactly 1; `fullyDry` when all four are exactly 0;
    otherwise (also when any of them is not a number) `mixed`.
*/
MixMode classifyMix (Double2 wetTargets, Double2 wetStates) noexcept;

/** 10 * log10 (power + 2^-126): finite for silence (about -379.3 dB), so silence against
    silence reads 0 dB.
*/
double toDecibels (double power) noexcept;

/** Blends the shaped frames with the dry ones in place and integrates both levels for the meter,
    in one pass over the block.

    Per frame and lane in `mixed` mode: the wet and output gain states take one step, the shaped
    sample w = outputGain * wet[k] is blended as (w - d) * wetState + d with the dry sample d, and
    w^2 and d^2 feed the power integrators. `fullyWet` writes w without touching the wet state;
    `fullyDry` does no per-frame work at all. Then, in `mixed` and `fullyWet` modes, gainDb =
    toDecibels (wetPower) - toDecibels ((outputGainTarget * inputGainTarget)^2 * dryPower), and
    in `fullyDry` mode gainDb = 0.

    A power that is no longer finite (a non-finite sample went through) restarts from 0 at the
    end of the block, so the meter recovers once the signal does.

    @param wet               numFrames interleaved frames (lane 0 first), the shaped signal;
                             replaced by the output in `mixed` and `fullyWet` modes
    @param dry               numFrames interleaved frames of the dry signal, same latency
    @param gainCoefficient   gainAlpha for the wet and output gain states
    @param meterCoefficient  meterAlpha for the power integrators
*/
void mixAndMeasure (double* wet, const double* dry, std::uint32_t numFrames, MixMode mode,
                    double gainCoefficient, double meterCoefficient,
                    Double2 wetTargets, Double2& wetStates,
                    Double2 outputGainTargets, Double2& outputGainStates,
                    Double2 inputGainTargets, MeterState& meter) noexcept;

} // namespace wavelith
