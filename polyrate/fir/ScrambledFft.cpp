/*
 * Builds the twiddle table for one transform size and passes it, with the caller's arrays, to the
 * transform routines of a KernelSet. The table does not change after construction and the methods
 * are const, so one object serves any number of spectra of its size. Two further methods prepare
 * spectra of real filter taps, the second by running the first into temporaries and keeping about
 * half of the bins.
 */
#include "polyrate/fir/ScrambledFft.h"

#include <cmath>

namespace polyrate::fir
{
ScrambledFft::ScrambledFft (std::uint32_t sizeToUse, const KernelSet& kernelsToUse)
    : size (sizeToUse), kernels (&kernelsToUse), twiddleRe (sizeToUse, 1.0), twiddleIm (sizeToUse, 0.0)
{
    constexpr double pi = 3.14159265358979323846;

    // Index span + j holds e^(-i pi j / span). The quarter turn is set exactly, so that the
    // in-register stages of the vector kernels and the table agree.
    for (std::uint32_t span = 1; span < size; span *= 2)
    {
        // Each span fills its own stretch of the table: for size 8, span 1 fills index 1, span 2
        // fills 2 and 3, span 4 fills 4 to 7. Index 0 keeps its initial 1 + 0i.
        for (std::uint32_t j = 0; j < span; ++j)
        {
            const auto angle = -pi * j / span;
            // True only for j = span / 2, where std::cos would return a tiny non-zero value
            // because pi is rounded.
            const bool quarter = 2 * j == span;
            twiddleRe[span + j] = quarter ? 0.0 : std::cos (angle);
            twiddleIm[span + j] = quarter ? -1.0 : std::sin (angle);
        }
    }
}

void ScrambledFft::forward (double* re, double* im) const noexcept
{
    // In place means that the two source halves are exactly the two halves of the destination.
    kernels->fftForward (re, im, re + size / 2, im + size / 2, re, im, size, twiddleRe.data(), twiddleIm.data());
}

void ScrambledFft::forward (const double* firstRe, const double* firstIm, const double* secondRe,
                            const double* secondIm, double* re, double* im) const noexcept
{
    kernels->fftForward (firstRe, firstIm, secondRe, secondIm, re, im, size, twiddleRe.data(), twiddleIm.data());
}

void ScrambledFft::forwardMirrored (const double* firstRe, const double* firstIm, const double* secondRe,
                                    const double* secondIm, double* re, double* im) const noexcept
{
    kernels->fftForwardMirrored (firstRe, firstIm, secondRe, secondIm, re, im, size, twiddleRe.data(), twiddleIm.data());
}

void ScrambledFft::forwardOfReal (const std::vector<double>& taps, std::size_t first, std::uint32_t count, double scale,
                                  double* re, double* im) const noexcept
{
    for (std::uint32_t m = 0; m < size; ++m)
    {
        // Both limits apply: with 10 taps, first = 8 and count = 4, only points 0 and 1 get a tap.
        re[m] = m < count && first + m < taps.size() ? taps[first + m] * scale : 0.0;
        im[m] = 0.0;
    }

    forward (re, im);
}

void ScrambledFft::forwardOfRealKept (const std::vector<double>& taps, std::size_t first, std::uint32_t count,
                                      double scale, double* re, double* im) const
{
    // These temporaries allocate memory, so this belongs in preparation and not in per-block work.
    AlignedVector<double> fullRe (size), fullIm (size);
    forwardOfReal (taps, first, count, scale, fullRe.data(), fullIm.data());

    for (std::uint32_t j = 0; j < 8; ++j)
    {
        re[j] = fullRe[j];
        im[j] = fullIm[j];
    }

    for (std::uint32_t octave = 8; octave < size; octave *= 2)
    {
        for (std::uint32_t j = octave; j < octave + octave / 2; ++j)
        {
            // Packs the kept halves without gaps: octave 8 goes to 8..11, octave 16 to 12..19,
            // octave 32 to 20..35. For size 32 the last index is 19, which makes size / 2 + 4 = 20
            // points.
            re[j - octave / 2 + 4] = fullRe[j];
            im[j - octave / 2 + 4] = fullIm[j];
        }
    }
}

void ScrambledFft::toMirroredOrder (double* re, double* im) const noexcept
{
    kernels->mirrorOctaves (re, im, size);
}

void ScrambledFft::inverseSecondHalf (double* re, double* im) const noexcept
{
    // The result is unscaled, so the factor 1 / size has to be put into one of the multiplied
    // spectra or applied afterwards.
    kernels->fftInverseSecondHalf (re, im, size, twiddleRe.data(), twiddleIm.data());
}

void ScrambledFft::inverseSecondHalvesToFramePairs (double* aRe, double* aIm, double* bRe, double* bIm,
                                                    double* frames) const noexcept
{
    kernels->fftInverseSecondHalvesToFramePairs (aRe, aIm, bRe, bIm, frames, size, twiddleRe.data(), twiddleIm.data());
}
} // namespace polyrate::fir
