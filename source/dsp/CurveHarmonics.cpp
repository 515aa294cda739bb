#include "dsp/CurveHarmonics.h"

#include "dsp/SplineShaper.h"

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

// Amplitudes below floorDb count as silence, so rounding noise never becomes a reference level.
bool isSilent (double amplitude) noexcept { return ! (std::abs (amplitude) >= 1.0e-15); }

double cosineAt (int index) noexcept { return cosineTable()[(size_t) (index & (CurveHarmonics::numPoints - 1))]; }
double sineAt (int index) noexcept { return cosineAt (index - CurveHarmonics::numPoints / 4); }
} // namespace

static_assert ((CurveHarmonics::numPoints & (CurveHarmonics::numPoints - 1)) == 0, "the table index wraps by masking");

double CurveHarmonics::toDb (double amplitude) noexcept
{
    const auto magnitude = std::abs (amplitude);
    return isSilent (magnitude) ? floorDb : std::max (floorDb, 20.0 * std::log10 (magnitude));
}

double CurveHarmonics::harmonicDb (int k) const noexcept
{
    if (k < 1 || k > numHarmonics || isSilent (amplitudes[1]) || isSilent (amplitudes[(size_t) k]))
        return floorDb;

    return std::max (floorDb, 20.0 * std::log10 (amplitudes[(size_t) k] / amplitudes[1]));
}

double CurveHarmonics::thd() const noexcept
{
    if (isSilent (amplitudes[1]))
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

CurveHarmonics CurveHarmonics::analyse (const SplineKnot* knots, int numKnots, Double2 symmetryFlags, int lane, double sinePeak) noexcept
{
    std::array<double, numPoints> y;
    CurveHarmonics result;

    for (int n = 0; n < numPoints; ++n)
    {
        const auto shaped = SplineShaper::evaluate (knots, numKnots, Double2 (sinePeak * sineAt (n)), symmetryFlags);
        alignas (16) double lanes[2];
        shaped.store (lanes);
        y[(size_t) n] = std::isfinite (lanes[lane & 1]) ? lanes[lane & 1] : 0.0;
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
    return result;
}

} // namespace wavelith
