#include "dsp/CurveHarmonics.h"

#include "dsp/SplineShaper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wavelith
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// One period of the cosine at the analysis' resolution; sin(2πn/N) is cos at n - N/4.
const std::array<double, CurveHarmonics::numPoints>& cosineTable()
{
    static const auto table = []
    {
        std::array<double, CurveHarmonics::numPoints> t {};

        for (int n = 0; n < CurveHarmonics::numPoints; ++n)
            t[(size_t) n] = std::cos (twoPi * n / CurveHarmonics::numPoints);

        return t;
    }();

    return table;
}

// Amplitudes below -240 dB count as silence: the rounding noise of the sums over a period
// (around -280 dB) never becomes a figure or a reference level.
bool isSilent (double amplitude) noexcept { return ! (std::abs (amplitude) >= 1.0e-12); }

double cosineAt (int index) noexcept { return cosineTable()[(size_t) (index & (CurveHarmonics::numPoints - 1))]; }
double sineAt (int index) noexcept { return cosineAt (index - CurveHarmonics::numPoints / 4); }
} // namespace

static_assert ((CurveHarmonics::numPoints & (CurveHarmonics::numPoints - 1)) == 0, "the table index wraps by masking");

double CurveHarmonics::toDb (double amplitude) noexcept
{
    const auto magnitude = std::abs (amplitude);
    return isSilent (magnitude) ? floorDb : std::max (floorDb, 20.0 * std::log10 (magnitude));
}

bool CurveHarmonics::Path::operator== (const Path& other) const noexcept
{
    const auto same = [] (Double2 a, Double2 b) { return a[0] == b[0] && a[1] == b[1]; };

    if (numKnots != other.numKnots || removeDc != other.removeDc || ! same (symmetryFlags, other.symmetryFlags)
        || ! same (inputGain, other.inputGain) || ! same (outputGain, other.outputGain) || ! same (wet, other.wet))
        return false;

    for (size_t i = 0; i < (size_t) std::clamp (numKnots, 0, SplineShaper::numKnotSlots); ++i)
    {
        const auto &a = knots[i], &b = other.knots[i];

        if (! same (a.x, b.x) || ! same (a.y, b.y) || ! same (a.tangent, b.tangent) || ! same (a.smoothness, b.smoothness))
            return false;
    }

    return true;
}

double CurveHarmonics::harmonicDb (int k) const noexcept
{
    const auto reference = relativeToInput ? inputPeak : amplitudes[1];

    if (k < 1 || k > numHarmonics || isSilent (reference) || isSilent (amplitudes[(size_t) k]))
        return floorDb;

    return std::max (floorDb, 20.0 * std::log10 (amplitudes[(size_t) k] / reference));
}

double CurveHarmonics::thd() const noexcept
{
    if (relativeToInput || isSilent (amplitudes[1]))
        return isSilent (harmonicsRms) ? 0.0 : std::numeric_limits<double>::infinity();

    return harmonicsRms / (amplitudes[1] * 0.70710678118654752440);
}

double CurveHarmonics::thdDb() const noexcept
{
    const auto ratio = thd();
    return std::isinf (ratio) ? ratio : toDb (ratio);
}

double CurveHarmonics::dcDb() const noexcept { return toDb (amplitudes[0]); }

double CurveHarmonics::outputRmsDb() const noexcept { return toDb (outputRms); }

CurveHarmonics CurveHarmonics::analyse (const Path& path, int lane, double inputPeak) noexcept
{
    lane &= 1;
    std::array<double, numPoints> y;
    CurveHarmonics result;
    result.inputPeak = std::abs (inputPeak);

    // The shaped signal, as the audio path makes it from the input after its gain.
    const auto inputGain = path.inputGain[lane];
    double shapedSum = 0.0;

    for (int n = 0; n < numPoints; ++n)
    {
        const auto shaped = SplineShaper::evaluate (path.knots.data(), path.numKnots, Double2 (inputGain * (inputPeak * sineAt (n))),
                                                    path.symmetryFlags);
        const auto v = shaped[lane];
        y[(size_t) n] = std::isfinite (v) ? v : 0.0;
        shapedSum += y[(size_t) n];
    }

    // Settled, the DC filter has taken out exactly the shaped signal's mean. Then the output gain
    // and the blend with the dry input, in the audio path's order of operations.
    const auto offset = path.removeDc ? shapedSum / numPoints : 0.0;
    const auto outputGain = path.outputGain[lane], wet = path.wet[lane];

    for (int n = 0; n < numPoints; ++n)
    {
        const auto dry = inputPeak * sineAt (n);
        y[(size_t) n] = (outputGain * (y[(size_t) n] - offset) - dry) * wet + dry;
    }

    double sum = 0.0, squares = 0.0, peak = 0.0;

    for (auto v : y)
    {
        sum += v;
        squares += v * v;
        peak = std::max (peak, std::abs (v));
    }

    result.amplitudes[0] = sum / numPoints;
    result.outputRms = std::sqrt (squares / numPoints);
    result.outputPeak = peak;

    // Exact Fourier coefficients of the period; the phase of each harmonic is not needed.
    double fundamentalCos = 0.0, fundamentalSin = 0.0;

    for (int k = 1; k <= numHarmonics; ++k)
    {
        double c = 0.0, s = 0.0;

        for (int n = 0; n < numPoints; ++n)
        {
            c += y[(size_t) n] * cosineAt (k * n);
            s += y[(size_t) n] * sineAt (k * n);
        }

        c *= 2.0 / numPoints;
        s *= 2.0 / numPoints;
        result.amplitudes[(size_t) k] = std::sqrt (c * c + s * s);

        if (k == 1)
        {
            fundamentalCos = c;
            fundamentalSin = s;
        }
    }

    // Everything but DC and the fundamental, measured as a residual rather than as a difference
    // of powers, which would cancel to rounding noise for a nearly clean curve.
    double residual = 0.0;

    for (int n = 0; n < numPoints; ++n)
    {
        const auto r = y[(size_t) n] - result.amplitudes[0] - fundamentalCos * cosineAt (n) - fundamentalSin * sineAt (n);
        residual += r * r;
    }

    result.harmonicsRms = std::sqrt (residual / numPoints);
    result.relativeToInput = ! (result.amplitudes[1] > result.inputPeak * std::pow (10.0, noFundamentalDb / 20.0));
    return result;
}

} // namespace wavelith
