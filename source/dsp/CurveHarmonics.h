#pragma once

#include "dsp/SplineKnot.h"

#include <array>

namespace wavelith
{
//==============================================================================
/**
    What a transfer curve does to a sine: the levels of its harmonics, its total harmonic
    distortion, the DC it adds and the level that comes out.

    The editor's harmonics view and the renderer's analysis both use analyse(), which runs one
    period of a sine of the given peak through the curve's own evaluation (SplineShaper::evaluate,
    the audio path's code) and takes the exact Fourier coefficients of that period: with a whole
    period there is no leakage, and numPoints is large enough that the harmonics folding back
    from above half of it lie far below what the view shows.

    Plain data, no framework; analyse() allocates nothing and takes well under a millisecond.
*/
struct CurveHarmonics
{
    /** Harmonics reported individually: 1 (the fundamental) to 16. */
    static constexpr int numHarmonics = 16;

    /** Samples of the one period that is analysed. */
    static constexpr int numPoints = 8192;

    /** Levels at or below this count as silence in the dB figures. */
    static constexpr double floorDb = -300.0;

    /** Peak amplitudes: [0] is the DC offset (signed), [k] harmonic k (k = 1 the fundamental). */
    std::array<double, numHarmonics + 1> amplitudes {};

    /** The RMS of everything above the fundamental (all harmonics, not just the first 16). */
    double harmonicsRms = 0.0;

    /** The output's RMS and peak over the period (DC included). */
    double outputRms = 0.0, outputPeak = 0.0;

    //==============================================================================
    /** Harmonic k (1..numHarmonics) in dB relative to the fundamental; floorDb when either is
        silent. */
    double harmonicDb (int k) const noexcept;

    /** Total harmonic distortion as a fraction of the fundamental's RMS (0.01 = 1 %); infinite
        when the curve turns the sine into harmonics alone (a full-wave rectifier). */
    double thd() const noexcept;

    /** thd() in dB, floorDb for none. */
    double thdDb() const noexcept;

    /** The DC offset in dB of full scale, floorDb for none; its sign is amplitudes[0]'s. */
    double dcDb() const noexcept;

    /** The output's RMS in dB of full scale. */
    double outputRmsDb() const noexcept;

    //==============================================================================
    /** Analyses one channel of a curve.

        @param knots          the curve's knots as the shaper takes them (both lanes)
        @param numKnots       how many of them are active
        @param symmetryFlags  as the shaper takes them
        @param lane           the channel analysed, 0 or 1
        @param sinePeak       the sine's peak amplitude at the curve's input (after the input gain)
    */
    static CurveHarmonics analyse (const SplineKnot* knots, int numKnots, Double2 symmetryFlags, int lane, double sinePeak) noexcept;

    /** Amplitude in dB of full scale, with floorDb for silence. */
    static double toDb (double amplitude) noexcept;
};

} // namespace wavelith
