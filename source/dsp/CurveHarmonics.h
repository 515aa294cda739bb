#pragma once

#include "dsp/SplineShaper.h"

#include <array>

namespace wavelith
{
//==============================================================================
/**
    What the plug-in does to a sine on one channel: the levels of the harmonics that come out,
    their total harmonic distortion, the DC and the output level.

    What is measured is the whole path at 1x, as Path holds it: the input gain, the curve, the
    output gain, the wet blend with the dry signal, and "Remove DC" in its settled state (the
    output of the curve without its mean: the filter's 2.5 Hz corner changes a tone of 100 Hz or
    more by less than 0.003 dB, which is left out). The harmonics are in dB relative to the
    output's fundamental; when the output has none (a full-wave rectifier, fully wet), relative
    to the sine at the input instead, and relativeToInput says so.

    The editor's harmonics view and the renderer's --analyse both call analyse() with the path
    WavelithAudioProcessor::readAnalysedPath() reads. It runs one period of the sine through the
    curve's own evaluation (SplineShaper::evaluate, the audio path's code) and takes the exact
    Fourier coefficients of that period: with a whole period there is no leakage, and numPoints
    is large enough that the harmonics folding back from above half of it lie far below what the
    view shows.

    Plain data, no framework; analyse() allocates nothing and takes well under a millisecond.
*/
struct CurveHarmonics
{
    /** Harmonics reported individually: 1 (the fundamental) to 16. */
    static constexpr int numHarmonics = 16;

    /** Samples of the one period that is analysed. */
    static constexpr int numPoints = 8192;

    /** What silence reads as in the dB figures: any amplitude below 1e-12 (-240 dB), which
        lies under every figure shown and above the rounding noise of the analysis. */
    static constexpr double floorDb = -300.0;

    /** A fundamental this far below the input's sine (in dB) counts as none. */
    static constexpr double noFundamentalDb = -120.0;

    /** Everything between the plug-in's input and its output that the sine goes through, per
        lane (channel 0 and 1, or mid and side), as plain values.
    */
    struct Path
    {
        /** The curve: the first numKnots knots, as the shaper takes them. */
        std::array<SplineKnot, SplineShaper::numKnotSlots> knots {};
        int numKnots = 0;
        Double2 symmetryFlags;

        /** Gains as factors; wet as a fraction (1 = fully wet). */
        Double2 inputGain { 1.0, 1.0 }, outputGain { 1.0, 1.0 }, wet { 1.0, 1.0 };
        bool removeDc = false;

        bool operator== (const Path&) const noexcept;
        bool operator!= (const Path& other) const noexcept { return ! operator== (other); }
    };

    /** Peak amplitudes: [0] is the DC offset (signed), [k] harmonic k (k = 1 the fundamental). */
    std::array<double, numHarmonics + 1> amplitudes {};

    /** The RMS of everything above the fundamental (all harmonics, not just the first 16). */
    double harmonicsRms = 0.0;

    /** The output's RMS and peak over the period (DC included). */
    double outputRms = 0.0, outputPeak = 0.0;

    /** The peak of the sine at the plug-in's input. */
    double inputPeak = 0.0;

    /** True when the output has no fundamental, and harmonicDb() is relative to inputPeak. */
    bool relativeToInput = false;

    //==============================================================================
    /** Harmonic k (1..numHarmonics) in dB relative to the output's fundamental (to the input's
        sine while relativeToInput); floorDb when silent. */
    double harmonicDb (int k) const noexcept;

    /** Total harmonic distortion as a fraction of the fundamental's RMS (0.01 = 1 %); infinite
        when the output has no fundamental (relativeToInput). */
    double thd() const noexcept;

    /** thd() in dB, floorDb for none. */
    double thdDb() const noexcept;

    /** The DC offset in dB of full scale, floorDb for none; its sign is amplitudes[0]'s. */
    double dcDb() const noexcept;

    /** The output's RMS in dB of full scale. */
    double outputRmsDb() const noexcept;

    //==============================================================================
    /** Analyses one channel of a path.

        @param path       what the sine goes through
        @param lane       the channel analysed, 0 or 1
        @param inputPeak  the sine's peak amplitude at the plug-in's input (before the input gain)
    */
    static CurveHarmonics analyse (const Path& path, int lane, double inputPeak) noexcept;

    /** Amplitude in dB of full scale, with floorDb for silence. */
    static double toDb (double amplitude) noexcept;
};

} // namespace wavelith
