#pragma once

#include "polyrate/AlignedAllocator.h"
#include "polyrate/fir/FirKernels.h"

#include <cstdint>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    A complex FFT of one power-of-two size on separate real and imaginary arrays, for fast
    convolution: the forward transform leaves the spectrum in bit-reversed order and the inverse
    transform takes it in that order, so neither pays for reordering. Spectra are only ever
    multiplied bin by bin, and for that any fixed order of the bins will do.

    Arrays must start on 64-byte boundaries (see AlignedVector).
*/
class ScrambledFft
{
public:
    /** Prepares the twiddle factors for `size` points (a power of two, at least 2). */
    ScrambledFft (std::uint32_t size, const KernelSet& kernels);

    /** In place, e^-i: time signal in natural order in, spectrum in bit-reversed order out. */
    void forward (double* re, double* im) const noexcept;

    /** The same transform of the signal whose first half lies at firstRe/firstIm and second half
        at secondRe/secondIm, written to re/im; no source may overlap re or im.
    */
    void forward (const double* firstRe, const double* firstIm, const double* secondRe, const double* secondIm,
                  double* re, double* im) const noexcept;

    /** forward followed by toMirroredOrder (size of at least 16), in one go. */
    void forwardMirrored (const double* firstRe, const double* firstIm, const double* secondRe, const double* secondIm,
                          double* re, double* im) const noexcept;

    /** In place, e^+i, not scaled by 1/size: spectrum in bit-reversed order in, time signal in
        natural order out, of which only the second half (points size/2 on) is computed: the
        part that overlap-save keeps. The first half is left undefined.
    */
    void inverseSecondHalf (double* re, double* im) const noexcept;

    /** inverseSecondHalf of the spectra a and b, the second halves of the results written out as
        frame pairs (see KernelSet::fftInverseSecondHalvesToFramePairs); the spectra are left
        undefined.
    */
    void inverseSecondHalvesToFramePairs (double* aRe, double* aIm, double* bRe, double* bIm, double* frames) const noexcept;

    /** The spectrum of the real taps[first] .. taps[first + count - 1] times `scale` (taps past
        the end count as zeros, and so do the points past count), written to re/im.
    */
    void forwardOfReal (const std::vector<double>& taps, std::size_t first, std::uint32_t count, double scale, double* re,
                        double* im) const noexcept;

    /** forwardOfReal, keeping only the bins that KernelSet::multiplyAccumulateOfReal reads
        (size of at least 16): the first eight, then the first half of every further octave of
        positions. The rest are the conjugates of these, a real signal's spectrum being
        symmetric. Writes getRealKeptLength (size) points to re/im.
    */
    void forwardOfRealKept (const std::vector<double>& taps, std::size_t first, std::uint32_t count, double scale,
                            double* re, double* im) const;

    /** Puts a spectrum of this size (at least 16) from the order of forward into the mirrored
        order that KernelSet::multiplyAccumulateOfReal reads: the second half of every octave of
        positions from 8 on is reversed, so that the partner of a kept bin (its conjugate
        frequency) lies half an octave after it, lane for lane.
    */
    void toMirroredOrder (double* re, double* im) const noexcept;

    /** The bins forwardOfRealKept keeps for `size` points: size / 2 + 4. */
    static constexpr std::uint32_t getRealKeptLength (std::uint32_t size) noexcept { return size / 2 + 4; }

    std::uint32_t getSize() const noexcept { return size; }

private:
    std::uint32_t size;
    const KernelSet* kernels;
    AlignedVector<double> twiddleRe, twiddleIm;
};
} // namespace polyrate::fir
