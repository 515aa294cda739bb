#pragma once

#include <cstdint>

namespace polyrate::fir
{
/** Which implementation of the converters' inner loops to use. */
enum class Instructions
{
    best,    ///< AVX2 with FMA when the processor has them, otherwise the baseline
    baseline ///< plain code: SSE2 on x86-64, whatever the compiler makes of it elsewhere
};

//==============================================================================
/**
    The inner loops of the linear-phase converters, one table per instruction set, chosen once
    when a converter is built.

    Every loop computes each output with the same sequence of operations wherever it falls in a
    call, so a stream gives bit-identical results however it is split into calls.
*/
struct KernelSet
{
    /** Forward transform, e^-i, of `size` complex points held as separate real and imaginary
        arrays: natural order in, bit-reversed order out to `re`/`im`. The first half of the
        points is read from `firstRe`/`firstIm`, the second half from `secondRe`/`secondIm`, so
        that two blocks kept apart need no copy; in place, they are re, im, re + size / 2 and
        im + size / 2. Otherwise no source may overlap the output. `twiddleRe`/`twiddleIm` hold
        at index s + j the factor e^(-i pi j / s) for every power of two s < size and j < s.
    */
    void (*fftForward) (const double* firstRe, const double* firstIm, const double* secondRe, const double* secondIm,
                        double* re, double* im, std::uint32_t size, const double* twiddleRe,
                        const double* twiddleIm) noexcept;

    /** fftForward followed by mirrorOctaves, for a size of at least 16: the spectrum in the
        mirrored order that multiplyAccumulateOfReal reads, without a pass of its own.
    */
    void (*fftForwardMirrored) (const double* firstRe, const double* firstIm, const double* secondRe,
                                const double* secondIm, double* re, double* im, std::uint32_t size,
                                const double* twiddleRe, const double* twiddleIm) noexcept;

    /** Inverse transform, e^+i and unscaled, in place: bit-reversed order in, natural order out.
        Only the second half of the result, points size/2 to size - 1, is computed (overlap-save
        keeps no more); the first half is left undefined.
    */
    void (*fftInverseSecondHalf) (double* re, double* im, std::uint32_t size, const double* twiddleRe,
                                  const double* twiddleIm) noexcept;

    /** fftInverseSecondHalf of two spectra, a and b, whose results' second halves go out as frame
        pairs: for j < size / 2, frames[4j] .. frames[4j + 3] = aRe, aIm, bRe, bIm at size / 2 + j.
        The four arrays are left undefined.
    */
    void (*fftInverseSecondHalvesToFramePairs) (double* aRe, double* aIm, double* bRe, double* bIm, double* frames,
                                                std::uint32_t size, const double* twiddleRe,
                                                const double* twiddleIm) noexcept;

    /** The spectrum of a real signal of 2N samples, from the N-point forward transform z of
        its samples taken two by two (even ones real, odd ones imaginary): X in the bit-reversed
        order of a 2N-point transform, as fftForward would leave it. twiddleRe/twiddleIm hold
        e^(-i pi k / N) at the position j of z's bin k. The partner of bin k, bin N - k, lies at
        the mirror of j within its octave of positions, so no reordering is needed.
    */
    void (*realSpectrum) (const double* zRe, const double* zIm, double* xRe, double* xIm, std::uint32_t n,
                          const double* twiddleRe, const double* twiddleIm) noexcept;

    /** The reverse of realSpectrum for the real part of a signal: from a spectrum Y of 2N
        points in bit-reversed order, the N points whose inverse transform holds, two by two, the
        samples of Re (inverse transform of Y). Same twiddles as realSpectrum.
    */
    void (*halfSpectrumOfRealPart) (const double* yRe, const double* yIm, double* zRe, double* zIm, std::uint32_t n,
                                    const double* twiddleRe, const double* twiddleIm) noexcept;

    /** out = sum over p < count of spectra[p] * kernels[p], bin by bin. Every spectrum and kernel
        is `size` real parts followed by `size` imaginary parts; the kernels lie one after
        another. `out` has the same layout.
    */
    void (*multiplyAccumulate) (const double* const* spectra, const double* kernels, double* out,
                                std::uint32_t size, std::uint32_t count) noexcept;

    /** Reverses, in place, the second half of every octave of positions from 8 on of a
        spectrum of `size` points (at least 16): see ScrambledFft::toMirroredOrder.
    */
    void (*mirrorOctaves) (double* re, double* im, std::uint32_t size) noexcept;

    /** multiplyAccumulate for kernels that are spectra of real signals, kept as the part that
        ScrambledFft::forwardOfRealKept writes (`size` of at least 16): the other bins are the
        conjugates of kept ones, so the products read half the kernel data. Each kernel is
        ScrambledFft::getRealKeptLength (size) real parts followed by as many imaginary parts.
        The spectra are in ScrambledFft's mirrored order, where a kept bin's partner lies half an
        octave after it; `out` is in the plain order of a forward transform.

        With `otherKernels` and `otherOut` not null, the same spectra also go through a second set
        of kernels into `otherOut`, in the same pass.
    */
    void (*multiplyAccumulateOfReal) (const double* const* spectra, const double* kernels, const double* otherKernels,
                                      double* out, double* otherOut, std::uint32_t size, std::uint32_t count) noexcept;

    /** 2x up by a half-band filter with halfLength K: for j < count,
        out[2j] = sum over q < K of taps[q] * (x[j - q] + x[j - 2K + 1 + q]) and
        out[2j + 1] = x[j - K + 1]. `x` is preceded by 2K - 1 samples of history.
    */
    void (*halfbandUp) (const double* x, double* out, std::uint32_t count, const double* taps,
                        std::uint32_t halfLength) noexcept;

    /** 2x down by a half-band filter with halfLength K, from the even and odd samples of the input
        held apart: for n < count, out[n] = 0.5 * odd[n - K] + sum over q < K of
        taps[q] * (even[n - q] + even[n - 2K + 1 + q]). Both arrays are preceded by 2K - 1
        samples of history.
    */
    void (*halfbandDown) (const double* even, const double* odd, double* out, std::uint32_t count,
                          const double* taps, std::uint32_t halfLength) noexcept;

    /** even[j] = pairs[2j * stride], odd[j] = pairs[(2j + 1) * stride] for j < count: stride 1
        for a plain channel, 2 for one channel of pair-interleaved frames.
    */
    void (*splitPairs) (const double* pairs, double* even, double* odd, std::uint32_t count, std::uint32_t stride) noexcept;

    /** pairs[2j] = even[j], pairs[2j + 1] = odd[j] for j < count. */
    void (*mergePairs) (const double* even, const double* odd, double* pairs, std::uint32_t count) noexcept;

    /** Frames of two channels taken two by two: for j < count, evenRe[j] = frames[4j],
        evenIm[j] = frames[4j + 1], oddRe[j] = frames[4j + 2], oddIm[j] = frames[4j + 3].
    */
    void (*splitFramePairs) (const double* frames, double* evenRe, double* evenIm, double* oddRe, double* oddIm,
                             std::uint32_t count) noexcept;

    /** The reverse of splitFramePairs. */
    void (*mergeFramePairs) (const double* evenRe, const double* evenIm, const double* oddRe, const double* oddIm,
                             double* frames, std::uint32_t count) noexcept;
};

/** The kernels for `instructions`; `best` falls back to the baseline where AVX2 or FMA is
    missing.
*/
const KernelSet& getKernelSet (Instructions instructions) noexcept;

/** True when this processor and system run the AVX2/FMA kernels. */
bool hasAvx2Kernels() noexcept;

namespace detail
{
const KernelSet& baselineKernels() noexcept;
const KernelSet* avx2Kernels() noexcept; // null where they are not compiled in
} // namespace detail
} // namespace polyrate::fir
