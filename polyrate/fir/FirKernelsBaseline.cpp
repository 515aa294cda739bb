// The portable inner loops: plain code, SSE2 on x86-64, vectorised as far as the compiler can.
// No multiply-add is fused (-ffp-contract=off), so every output rounds the same however the
// compiler arranges the loops.

#include "polyrate/fir/FirKernels.h"

#include <algorithm>

namespace polyrate::fir
{
namespace
{
// Decimation in frequency: each stage halves the span, so bins come out in bit-reversed order with
// no reordering pass. One twiddle table serves every stage, the stage of a given span reading
// entries span to 2 * span - 1; for size 8 that is 4..7, then 2..3, then 1. Size must be a power
// of two.
void fftForward (const double* firstRe, const double* firstIm, const double* secondRe, const double* secondIm,
                 double* re, double* im, std::uint32_t size, const double* twiddleRe, const double* twiddleIm) noexcept
{
    const auto half = size / 2;

    // A half already in place is not copied. Only the real pointers are compared, so the imaginary
    // half must be in place exactly when the real one is. This copy runs before the second half's,
    // so second-half input must not sit in the first half of the output.
    if (firstRe != re)
    {
        std::copy (firstRe, firstRe + half, re);
        std::copy (firstIm, firstIm + half, im);
    }

    if (secondRe != re + half)
    {
        std::copy (secondRe, secondRe + half, re + half);
        std::copy (secondIm, secondIm + half, im + half);
    }

    for (auto span = size / 2; span >= 1; span /= 2)
    {
        const auto* wr = twiddleRe + span;
        const auto* wi = twiddleIm + span;

        for (std::uint32_t group = 0; group < size; group += 2 * span)
        {
            auto* ar = re + group;
            auto* ai = im + group;
            auto* br = ar + span;
            auto* bi = ai + span;

            for (std::uint32_t j = 0; j < span; ++j)
            {
                // Both differences must be taken before the sums below overwrite ar and ai.
                const auto dr = ar[j] - br[j];
                const auto di = ai[j] - bi[j];
                ar[j] = ar[j] + br[j];
                ai[j] = ai[j] + bi[j];
                br[j] = dr * wr[j] - di * wi[j];
                bi[j] = dr * wi[j] + di * wr[j];
            }
        }
    }
}

// Takes bins in the bit-reversed order fftForward leaves and undoes its stages from span 1 upwards
// with the same table. Nothing divides by size, so the caller has to account for that factor. On
// return only positions size / 2 and up hold results.
void fftInverseSecondHalf (double* re, double* im, std::uint32_t size, const double* twiddleRe,
                           const double* twiddleIm) noexcept
{
    for (std::uint32_t span = 1; span < size; span *= 2)
    {
        const auto* wr = twiddleRe + span;
        const auto* wi = twiddleIm + span;
        // The last stage writes only the differences, which form the upper half of the output; the
        // lower half keeps intermediate values from the stage before. For size 8, entries 4..7 are
        // valid and 0..3 are not.
        const bool last = 2 * span == size;

        for (std::uint32_t group = 0; group < size; group += 2 * span)
        {
            auto* ar = re + group;
            auto* ai = im + group;
            auto* br = ar + span;
            auto* bi = ai + span;

            for (std::uint32_t j = 0; j < span; ++j)
            {
                // b times the conjugate twiddle
                const auto tr = br[j] * wr[j] + bi[j] * wi[j];
                const auto ti = bi[j] * wr[j] - br[j] * wi[j];
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;

                if (! last)
                {
                    ar[j] = ar[j] + tr;
                    ai[j] = ai[j] + ti;
                }
            }
        }
    }
}

// The position holding bin N - k in bit-reversed order, for the position j holding bin k:
// positions 2^m .. 2^(m+1) - 1 hold their bins' partners in reverse order.
std::uint32_t mirror (std::uint32_t j) noexcept
{
    // Bin 0 is its own partner and belongs to no octave, so the formula below does not cover it.
    if (j == 0)
        return 0;

    std::uint32_t octave = 1;

    while (2 * octave <= j)
        octave *= 2;

    // For j = 5 the octave is 4 and the result 12 - 1 - 5 = 6: with N = 8, position 5 holds bin 5
    // and position 6 holds bin 3. Applying the function twice gives j back.
    return 3 * octave - 1 - j;
}

// Turns the n-point transform of 2n real samples, packed with even samples as real parts and odd
// ones as imaginary parts, into all 2n bins. Input and output are both bit-reversed, and here the
// twiddles are indexed by position j, not by stage. The outputs must not overlap the inputs, since
// writing 2j and 2j + 1 would destroy bins still to be read.
void realSpectrum (const double* zRe, const double* zIm, double* xRe, double* xIm, std::uint32_t n,
                   const double* twiddleRe, const double* twiddleIm) noexcept
{
    for (std::uint32_t j = 0; j < n; ++j)
    {
        const auto partner = mirror (j);
        const auto ar = zRe[j], ai = zIm[j], br = zRe[partner], bi = -zIm[partner];
        // Even samples' spectrum E = (a + b) / 2, odd samples' O = (a - b) / 2i.
        const auto er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
        const auto orr = 0.5 * (ai - bi), oi = -0.5 * (ar - br);
        const auto tr = orr * twiddleRe[j] - oi * twiddleIm[j];
        const auto ti = orr * twiddleIm[j] + oi * twiddleRe[j];
        // If position j holds bin k of n, positions 2j and 2j + 1 hold bins k and k + n in the
        // bit-reversed order of 2n, so the sum and difference land side by side.
        xRe[2 * j] = er + tr;
        xIm[2 * j] = ei + ti;
        xRe[2 * j + 1] = er - tr;
        xIm[2 * j + 1] = ei - ti;
    }
}

// The way back from realSpectrum: folds 2n bins into n whose inverse transform has the even
// samples of y's real part as real parts and the odd ones as imaginary parts. X[k] + X[k + N] is
// not halved, so an unscaled n-point inverse gives the same scale as an unscaled 2n-point one.
void halfSpectrumOfRealPart (const double* yRe, const double* yIm, double* zRe, double* zIm, std::uint32_t n,
                             const double* twiddleRe, const double* twiddleIm) noexcept
{
    // Bins 0 and N are their own partners.
    zRe[0] = yRe[0] + yRe[1];
    // Reads yRe[0] after zRe[0] has been written, so the two arrays must not be the same.
    zIm[0] = yRe[0] - yRe[1];

    for (std::uint32_t j = 1; j < n; ++j)
    {
        const auto partner = mirror (j);
        // The Hermitian part of Y at bins k and k + N: X = (Y[k] + conj Y[2N - k]) / 2.
        const auto xr = 0.5 * (yRe[2 * j] + yRe[2 * partner + 1]), xi = 0.5 * (yIm[2 * j] - yIm[2 * partner + 1]);
        // Bin k + N pairs with N - k, and bin k with 2N - k. For n = 4 and j = 2, partner is 3:
        // positions 4 and 7 hold bins 1 and 7, positions 5 and 6 hold bins 5 and 3.
        const auto vr = 0.5 * (yRe[2 * j + 1] + yRe[2 * partner]), vi = 0.5 * (yIm[2 * j + 1] - yIm[2 * partner]);
        const auto dr = xr - vr, di = xi - vi;
        // (X[k] - X[k + N]) e^(+i pi k / N), then even + i odd.
        const auto orr = dr * twiddleRe[j] + di * twiddleIm[j];
        const auto oi = di * twiddleRe[j] - dr * twiddleIm[j];
        zRe[j] = (xr + vr) - oi;
        zIm[j] = (xi + vi) + orr;
    }
}

// out += x * h, complex, bin by bin over the first `bins`.
inline void addProducts (const double* xr, const double* xi, const double* hr, const double* hi, double* outRe,
                         double* outIm, std::uint32_t bins) noexcept
{
    for (std::uint32_t k = 0; k < bins; ++k)
    {
        outRe[k] = outRe[k] + (xr[k] * hr[k] - xi[k] * hi[k]);
        outIm[k] = outIm[k] + (xr[k] * hi[k] + xi[k] * hr[k]);
    }
}

// Sums count spectra, each times its own kernel partition. Every block stores size real parts,
// then size imaginary parts; the spectra are reached through separate pointers, while the kernels
// lie back to back. Bin order does not matter as long as both sides share it.
void multiplyAccumulate (const double* const* spectra, const double* kernels, double* out,
                         std::uint32_t size, std::uint32_t count) noexcept
{
    auto* outRe = out;
    auto* outIm = out + size;

    // Clearing first means a count of zero yields silence rather than old data.
    for (std::uint32_t k = 0; k < size; ++k)
    {
        outRe[k] = 0.0;
        outIm[k] = 0.0;
    }

    for (std::uint32_t p = 0; p < count; ++p)
    {
        const auto* xr = spectra[p];
        const auto* xi = spectra[p] + size;
        // Widened before multiplying so that a long kernel's offset cannot wrap at 32 bits. With
        // size 512, partition 3 starts at 3072 and its imaginary parts at 3584.
        const auto* hr = kernels + 2 * (std::uint64_t) size * p;
        const auto* hi = hr + size;

        addProducts (xr, xi, hr, hi, outRe, outIm, size);
    }
}

// Reverses the upper half of every octave from 8 up, so the partner of a position j in the lower
// half sits at j + octave / 2 and both can be read in ascending order. In octave 8, the partner of
// 9 moves from 14 to 13. A second call restores the order; sizes up to 8 are left alone.
void mirrorOctaves (double* re, double* im, std::uint32_t size) noexcept
{
    for (std::uint32_t octave = 8; octave < size; octave *= 2)
    {
        std::reverse (re + octave + octave / 2, re + 2 * octave);
        std::reverse (im + octave + octave / 2, im + 2 * octave);
    }
}

// Uses the symmetry of a real filter's spectrum, H[N - k] = conj H[k], to store about half of each
// kernel. Spectra must be in the order mirrorOctaves leaves, but the output is in plain
// bit-reversed order, ready for fftInverseSecondHalf. Size must be at least 8, as the first 8 bins
// are processed unconditionally.
void multiplyAccumulateOfRealOnce (const double* const* spectra, const double* kernels, double* out, std::uint32_t size,
                                   std::uint32_t count) noexcept
{
    auto* outRe = out;
    auto* outIm = out + size;
    // Eight whole bins plus half of each further octave: for size 32, 8 + 4 + 8 = 20 = 32 / 2 + 4.
    const auto kept = size / 2 + 4;

    for (std::uint32_t k = 0; k < size; ++k)
    {
        outRe[k] = 0.0;
        outIm[k] = 0.0;
    }

    for (std::uint32_t p = 0; p < count; ++p)
    {
        const auto* xr = spectra[p];
        const auto* xi = spectra[p] + size;
        const auto* hr = kernels + 2 * (std::uint64_t) kept * p;
        const auto* hi = hr + kept;

        addProducts (xr, xi, hr, hi, outRe, outIm, 8); // kernels kept whole there

        // The first half of every further octave is kept; its partners, stored half an octave
        // later, take the conjugates and go back to their own places in the output.
        for (std::uint32_t octave = 8; octave < size; octave *= 2)
        {
            for (std::uint32_t j = octave; j < octave + octave / 2; ++j)
            {
                // s is the slot in the packed kernel, m the partner's place in the mirrored input,
                // q its place in the output. For j = 9 in octave 8 they are 9, 13 and 14; octave
                // 16 continues at slot 12, right after slot 11.
                const auto s = j - octave / 2 + 4;
                const auto m = j + octave / 2;
                const auto q = 3 * octave - 1 - j;
                outRe[j] = outRe[j] + (xr[j] * hr[s] - xi[j] * hi[s]);
                outIm[j] = outIm[j] + (xr[j] * hi[s] + xi[j] * hr[s]);
                outRe[q] = outRe[q] + (xr[m] * hr[s] + xi[m] * hi[s]);
                outIm[q] = outIm[q] + (xi[m] * hr[s] - xr[m] * hi[s]);
            }
        }
    }
}

// Applies one or two kernels to the same spectra. The second pass needs both its kernel and its
// output; if either is null it is skipped and otherOut stays untouched.
void multiplyAccumulateOfReal (const double* const* spectra, const double* kernels, const double* otherKernels, double* out,
                               double* otherOut, std::uint32_t size, std::uint32_t count) noexcept
{
    multiplyAccumulateOfRealOnce (spectra, kernels, out, size, count);

    if (otherKernels != nullptr && otherOut != nullptr)
        multiplyAccumulateOfRealOnce (spectra, otherKernels, otherOut, size, count);
}

// Produces the bin order that multiplyAccumulateOfReal expects of its spectra.
void fftForwardMirrored (const double* firstRe, const double* firstIm, const double* secondRe, const double* secondIm,
                         double* re, double* im, std::uint32_t size, const double* twiddleRe, const double* twiddleIm) noexcept
{
    fftForward (firstRe, firstIm, secondRe, secondIm, re, im, size, twiddleRe, twiddleIm);
    mirrorOctaves (re, im, size);
}

// Each frame is two doubles that become one complex value; count is in pairs of frames, so 4 *
// count doubles are read.
void splitFramePairs (const double* frames, double* evenRe, double* evenIm, double* oddRe, double* oddIm,
                      std::uint32_t count) noexcept
{
    for (std::uint32_t j = 0; j < count; ++j, frames += 4)
    {
        evenRe[j] = frames[0];
        evenIm[j] = frames[1];
        oddRe[j] = frames[2];
        oddIm[j] = frames[3];
    }
}

void mergeFramePairs (const double* evenRe, const double* evenIm, const double* oddRe, const double* oddIm, double* frames,
                      std::uint32_t count) noexcept
{
    for (std::uint32_t j = 0; j < count; ++j, frames += 4)
    {
        frames[0] = evenRe[j];
        frames[1] = evenIm[j];
        frames[2] = oddRe[j];
        frames[3] = oddIm[j];
    }
}

// Both transforms work in place and destroy their inputs. The valid upper half of a supplies the
// even frames and that of b the odd ones, 2 * size doubles in all.
void fftInverseSecondHalvesToFramePairs (double* aRe, double* aIm, double* bRe, double* bIm, double* frames,
                                         std::uint32_t size, const double* twiddleRe, const double* twiddleIm) noexcept
{
    const auto half = size / 2;
    fftInverseSecondHalf (aRe, aIm, size, twiddleRe, twiddleIm);
    fftInverseSecondHalf (bRe, bIm, size, twiddleRe, twiddleIm);
    mergeFramePairs (aRe + half, aIm + half, bRe + half, bIm + half, frames, half);
}

// Doubles the rate: each input gives one interpolated and one copied sample. Symmetric taps are
// stored once, outermost first, and applied to pairs of inputs. The caller must provide 2 *
// halfLength - 1 samples of history before x[0].
void halfbandUp (const double* x, double* out, std::uint32_t count, const double* taps,
                 std::uint32_t halfLength) noexcept
{
    const auto far = 2 * (std::int64_t) halfLength - 1;

    for (std::uint32_t j = 0; j < count; ++j)
    {
        double sum = 0.0;

        // With halfLength 4 the pairs are x[j] and x[j - 7] inwards to x[j - 3] and x[j - 4].
        // Indices are signed 64-bit because they go negative for small j.
        for (std::uint32_t q = 0; q < halfLength; ++q)
            sum = sum + taps[q] * (x[(std::int64_t) j - q] + x[(std::int64_t) j - far + q]);

        out[2 * j] = sum;
        // The sum is centred midway between x[j - halfLength] and x[j - halfLength + 1], so the
        // latter is the next sample in time.
        out[2 * j + 1] = x[(std::int64_t) j - halfLength + 1];
    }
}

// Halves the rate, taking input already split into even and odd samples. It reads back 2 *
// halfLength - 1 samples before even[0] and halfLength before odd[0].
void halfbandDown (const double* even, const double* odd, double* out, std::uint32_t count,
                   const double* taps, std::uint32_t halfLength) noexcept
{
    const auto far = 2 * (std::int64_t) halfLength - 1;

    for (std::uint32_t n = 0; n < count; ++n)
    {
        // The centre tap is 0.5 and the only one that falls on odd samples. With halfLength 4,
        // odd[n - 4] lies midway between even[n - 4] and even[n - 3], the innermost pair.
        double sum = 0.5 * odd[(std::int64_t) n - halfLength];

        for (std::uint32_t q = 0; q < halfLength; ++q)
            sum = sum + taps[q] * (even[(std::int64_t) n - q] + even[(std::int64_t) n - far + q]);

        out[n] = sum;
    }
}

// Stride is the distance between successive samples of one channel in interleaved data: with
// stride 2, even takes elements 0, 4, 8 and odd takes 2, 6, 10. Stride 1 undoes mergePairs.
void splitPairs (const double* pairs, double* even, double* odd, std::uint32_t count, std::uint32_t stride) noexcept
{
    for (std::uint32_t j = 0; j < count; ++j)
    {
        even[j] = pairs[2 * j * stride];
        odd[j] = pairs[(2 * j + 1) * stride];
    }
}

void mergePairs (const double* even, const double* odd, double* pairs, std::uint32_t count) noexcept
{
    for (std::uint32_t j = 0; j < count; ++j)
    {
        pairs[2 * j] = even[j];
        pairs[2 * j + 1] = odd[j];
    }
}

// Filled by position, so the order must follow the members of KernelSet. Some neighbours, such as
// fftForward and fftForwardMirrored, share a signature, and swapping them would still compile.
constexpr KernelSet baseline { fftForward,
                               fftForwardMirrored,
                               fftInverseSecondHalf,
                               fftInverseSecondHalvesToFramePairs,
                               realSpectrum,
                               halfSpectrumOfRealPart,
                               multiplyAccumulate,
                               mirrorOctaves,
                               multiplyAccumulateOfReal,
                               halfbandUp,
                               halfbandDown,
                               splitPairs,
                               mergePairs,
                               splitFramePairs,
                               mergeFramePairs };
} // namespace

// The table is a compile-time constant with static lifetime, so the reference stays valid and can
// be used even during static initialisation.
const KernelSet& detail::baselineKernels() noexcept
{
    return baseline;
}
} // namespace polyrate::fir
