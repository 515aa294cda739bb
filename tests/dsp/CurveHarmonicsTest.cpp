#include "dsp/CurveHarmonics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace wavelith;

namespace
{
struct Knot
{
    double x, y, tangent, smoothness;
};

std::vector<SplineKnot> knotsOf (const std::vector<Knot>& knots)
{
    std::vector<SplineKnot> result;

    for (const auto& k : knots)
        result.push_back ({ Double2 (k.x), Double2 (k.y), Double2 (k.tangent), Double2 (k.smoothness) });

    return result;
}

CurveHarmonics::Path pathOf (const std::vector<Knot>& knots, bool symmetric)
{
    CurveHarmonics::Path path;
    const auto splineKnots = knotsOf (knots);
    std::copy (splineKnots.begin(), splineKnots.end(), path.knots.begin());
    path.numKnots = (int) splineKnots.size();
    path.symmetryFlags = Double2 (symmetric ? 1.0 : 0.0);
    return path;
}

CurveHarmonics analyse (const std::vector<Knot>& knots, bool symmetric, double peak)
{
    return CurveHarmonics::analyse (pathOf (knots, symmetric), 0, peak);
}

// The plug-in's default curve: the identity line through three knots.
const std::vector<Knot> identity { { 0.0, 0.0, 1.0, 1.0 }, { 0.5, 0.5, 1.0, 1.0 }, { 1.0, 1.0, 1.0, 1.0 } };

// Straight between the knots and flat beyond them: y = clamp (x, -0.5, 0.5).
const std::vector<Knot> hardClip { { -0.5, -0.5, 0.0, 0.0 }, { 0.5, 0.5, 0.0, 0.0 } };

// Negative half squashed: more comes out above zero than below.
const std::vector<Knot> squashedBelow { { -1.0, -0.4, 0.2, 1.0 }, { 0.0, 0.0, 1.0, 1.0 }, { 1.0, 1.0, 1.0, 1.0 } };
const std::vector<Knot> squashedAbove { { -1.0, -1.0, 1.0, 1.0 }, { 0.0, 0.0, 1.0, 1.0 }, { 1.0, 0.4, 0.2, 1.0 } };

// A bend that a symmetric lane mirrors.
const std::vector<Knot> bend { { 0.0, 0.0, 1.4, 1.0 }, { 0.6, 0.5, 0.3, 1.0 }, { 1.2, 0.7, 0.1, 0.5 } };
} // namespace

TEST (CurveHarmonics, KnownCurvesGiveTheHarmonicsTheirShapeImplies)
{
    // The identity adds nothing: every harmonic and the DC vanish, the sine comes out as it went in.
    const auto clean = analyse (identity, false, 0.5);
    EXPECT_NEAR (clean.amplitudes[1], 0.5, 1.0e-12);
    EXPECT_LT (clean.thd(), 1.0e-10);

    for (int k = 2; k <= CurveHarmonics::numHarmonics; ++k)
        EXPECT_LT (clean.harmonicDb (k), -200.0) << "harmonic " << k;

    EXPECT_LT (clean.dcDb(), -200.0);
    EXPECT_NEAR (clean.outputRmsDb(), 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 1.0e-9);

    // Odd symmetry leaves only odd harmonics, and no DC.
    for (const double peak : { 0.3, 1.0, 3.0 })
    {
        const auto odd = analyse (bend, true, peak);
        EXPECT_GT (odd.harmonicDb (3), -60.0) << peak;
        EXPECT_LT (odd.dcDb(), -200.0) << peak;

        for (int k = 2; k <= CurveHarmonics::numHarmonics; k += 2)
            EXPECT_LT (odd.harmonicDb (k), -200.0) << "harmonic " << k << " at peak " << peak;
    }

    // An asymmetric curve makes a second harmonic and DC on the side the curve favours.
    const auto below = analyse (squashedBelow, false, 0.8);
    const auto above = analyse (squashedAbove, false, 0.8);
    EXPECT_GT (below.harmonicDb (2), -30.0);
    EXPECT_GT (below.amplitudes[0], 1.0e-3);
    EXPECT_LT (above.amplitudes[0], -1.0e-3);
    EXPECT_NEAR (below.harmonicDb (2), above.harmonicDb (2), 1.0e-9);

    // Driven far into a hard clip the sine becomes nearly square: odd harmonics fall as 1/n.
    const auto clipped = analyse (hardClip, false, 100.0);

    for (int k = 3; k <= 9; k += 2)
        EXPECT_NEAR (clipped.harmonicDb (k), -20.0 * std::log10 ((double) k), 0.2) << "harmonic " << k;

    for (int k = 2; k <= CurveHarmonics::numHarmonics; k += 2)
        EXPECT_LT (clipped.harmonicDb (k), -200.0) << "harmonic " << k;

    EXPECT_NEAR (clipped.outputPeak, 0.5, 1.0e-12);
    // A square wave's THD is sqrt (pi^2 / 8 - 1) = 48.3 %.
    EXPECT_NEAR (clipped.thd(), std::sqrt (M_PI * M_PI / 8.0 - 1.0), 0.02);
}

TEST (CurveHarmonics, FiguresStayDefinedForSilenceAndCurvesWithoutFundamental)
{
    const auto silent = analyse (identity, false, 0.0);
    EXPECT_EQ (silent.thd(), 0.0);
    EXPECT_EQ (silent.harmonicDb (3), CurveHarmonics::floorDb);
    EXPECT_EQ (silent.outputRmsDb(), CurveHarmonics::floorDb);

    // A full-wave rectifier, y = |x|, leaves no fundamental at all: its harmonics are given
    // relative to the input's sine. |sin| holds 4 / (3 pi) of the peak at twice the frequency.
    const auto rectified = analyse ({ { -1.0, 1.0, -1.0, 0.0 }, { 0.0, 0.0, 0.0, 0.0 }, { 1.0, 1.0, 1.0, 0.0 } }, false, 0.5);
    EXPECT_LT (rectified.amplitudes[1], 1.0e-12);
    EXPECT_TRUE (rectified.relativeToInput);
    EXPECT_TRUE (std::isinf (rectified.thd()));
    EXPECT_GT (rectified.amplitudes[0], 0.3);
    EXPECT_NEAR (rectified.harmonicDb (2), 20.0 * std::log10 (4.0 / (3.0 * M_PI)), 1.0e-5);
    EXPECT_LE (rectified.harmonicDb (3), -200.0);
    EXPECT_FALSE (analyse (identity, false, 0.5).relativeToInput);
}

TEST (CurveHarmonics, ThePathAroundTheCurveEntersAsInTheAudioPath)
{
    // y = |x| with gains, half wet and Remove DC: out = 0.5 (g_out (|g_in x| - mean) - x) + x.
    auto path = pathOf ({ { -1.0, 1.0, -1.0, 0.0 }, { 0.0, 0.0, 0.0, 0.0 }, { 1.0, 1.0, 1.0, 0.0 } }, false);
    path.inputGain = Double2 (2.0);
    path.outputGain = Double2 (0.5);
    path.wet = Double2 (0.5);
    const auto peak = 0.25;

    const auto kept = CurveHarmonics::analyse (path, 1, peak);
    EXPECT_FALSE (kept.relativeToInput) << "the dry half keeps a fundamental";
    EXPECT_NEAR (kept.amplitudes[1], 0.5 * peak, 1.0e-12);
    // Sampled at numPoints, the kink of |sin| is off by a few parts in 10^8.
    EXPECT_NEAR (kept.amplitudes[0], 0.5 * 0.5 * 2.0 * peak * 2.0 / M_PI, 1.0e-7) << "|sin| averages 2 / pi";
    EXPECT_NEAR (kept.amplitudes[2], 0.5 * 0.5 * 2.0 * peak * 4.0 / (3.0 * M_PI), 1.0e-7);

    path.removeDc = true;
    const auto removed = CurveHarmonics::analyse (path, 1, peak);
    EXPECT_LT (std::abs (removed.amplitudes[0]), 1.0e-15);
    EXPECT_EQ (removed.dcDb(), CurveHarmonics::floorDb);
    EXPECT_NEAR (removed.amplitudes[2], kept.amplitudes[2], 1.0e-15) << "only the offset goes";

    // No knots: the input passes as in the audio path, gains and all.
    CurveHarmonics::Path none;
    none.inputGain = Double2 (2.0);
    EXPECT_NEAR (CurveHarmonics::analyse (none, 0, 0.5).outputPeak, 1.0, 1.0e-12);
}
