#pragma once

#include "dsp/Double2.h"

#include <cstdint>

namespace wavelith
{
//==============================================================================
/**
    Takes the DC out of the shaped signal: a first-order high-pass per channel, switched on and
    off with a glide so that neither change clicks.

    Asymmetric curves and rectifiers turn audio into an offset that thumps speakers and eats
    headroom. The cutoff sits low enough that a 20 Hz tone loses less than 0.1 dB, and high
    enough that a step of DC has decayed by 80 dB within 0.6 seconds.

    While it is off and has finished gliding out it does no work and leaves the signal bit for
    bit as it was. Allocation-free, for the audio thread.
*/
class DcFilter
{
public:
    /** The high-pass cutoff in Hz. */
    static constexpr double cutoffHz = 2.5;

    /** Filters `numFrames` pair-interleaved frames in place (lane 0 = channel 0).

        @param enabled      whether the filter should be on; a change glides in or out
        @param sampleRate   the rate of the frames, in Hz
        @param glideAlpha   the one-pole coefficient of the switch glide (gainAlpha); 0 jumps
    */
    void process (double* frames, std::uint32_t numFrames, bool enabled, double sampleRate, double glideAlpha) noexcept;

    /** Forgets the signal's history and puts the switch at its target at once. */
    void reset (bool enabled) noexcept;

    /** True while the filter changes the signal (on, or still gliding out). */
    bool isActive() const noexcept { return amount != 0.0 || target != 0.0; }

private:
    Double2 lastInput, lastOutput;
    double amount = 0.0, target = 0.0;
};

} // namespace wavelith
