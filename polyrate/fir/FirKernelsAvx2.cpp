// The AVX2/FMA inner loops, compiled for those instructions function by function and only ever
// called after a run-time check (see FirKernels.cpp). Nothing here may be inlined into code that
// runs without that check, so this file uses no templates or inline functions of other headers.

#include "polyrate/fir/FirKernels.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

#if defined(__GNUC__) || defined(__clang__)
 #define POLYRATE_AVX2 __attribute__ ((target ("avx2,fma")))
 #define POLYRATE_FLATTEN __attribute__ ((flatten))
#else
 #define POLYRATE_AVX2
 #define POLYRATE_FLATTEN
#endif

namespace polyrate::fir
{
namespace
{
// Writes eight doubles, f0 c0 f1 c1 f2 c2 f3 c3, to an address of any alignment. realSpectrum,
// halfbandUp and mergePairs use it for results that lie in pairs.
POLYRATE_AVX2 void interleaveStore (double* out, __m256d filtered, __m256d copied) noexcept
{
    const auto low = _mm256_unpacklo_pd (filtered, copied);  // f0 c0 f2 c2
    const auto high = _mm256_unpackhi_pd (filtered, copied); // f1 c1 f3 c3
    // The unpacks work within each 128-bit half, which leaves pairs 0 and 2 in one vector and 1
    // and 3 in the other; 0x20 joins the two lower halves and 0x31 the two upper ones to restore
    // the order.
    _mm256_storeu_pd (out, _mm256_permute2f128_pd (low, high, 0x20));
    _mm256_storeu_pd (out + 4, _mm256_permute2f128_pd (low, high, 0x31));
}

// For values that feed two products each. Left to itself the compiler folds each load into both
// multiply-adds, loading it twice, and the loads rather than the multiply-adds then set the pace.
POLYRATE_AVX2 inline void keepInRegisters (__m256d& a, __m256d& b, __m256d& c, __m256d& d) noexcept
{
   #if defined(__GNUC__) || defined(__clang__)
    // The empty assembly emits no instruction, but its read-write register operands make the
    // compiler assume that the values change here, so it cannot go back to memory for them.
    __asm__ ("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d));
   #else
    (void) a, (void) b, (void) c, (void) d;
   #endif
}

POLYRATE_AVX2 inline void keepInRegisters (__m256d& a, __m256d& b) noexcept
{
   #if defined(__GNUC__) || defined(__clang__)
    __asm__ ("" : "+x"(a), "+x"(b));
   #else
    (void) a, (void) b;
   #endif
}

// Complex helpers on four points held as separate real and imaginary vectors.
struct Complex4
{
    __m256d re, im;
};

POLYRATE_AVX2 inline Complex4 load4 (const double* re, const double* im) noexcept
{
    // Aligned loads: both addresses must be multiples of 32 bytes, or the processor faults. The
    // transforms move in steps of at least four doubles, so it is enough that their arrays and
    // twiddle tables start on such a boundary.
    return { _mm256_load_pd (re), _mm256_load_pd (im) };
}

POLYRATE_AVX2 inline void store4 (double* re, double* im, Complex4 x) noexcept
{
    _mm256_store_pd (re, x.re);
    _mm256_store_pd (im, x.im);
}

POLYRATE_AVX2 inline Complex4 add4 (Complex4 a, Complex4 b) noexcept
{
    return { _mm256_add_pd (a.re, b.re), _mm256_add_pd (a.im, b.im) };
}

POLYRATE_AVX2 inline Complex4 sub4 (Complex4 a, Complex4 b) noexcept
{
    return { _mm256_sub_pd (a.re, b.re), _mm256_sub_pd (a.im, b.im) };
}

// d * w, with the rounding of the plain loops' dr * wr - di * wi, dr * wi + di * wr
POLYRATE_AVX2 inline Complex4 times (Complex4 d, const double* wr, const double* wi) noexcept
{
    auto cr = _mm256_load_pd (wr), ci = _mm256_load_pd (wi);
    keepInRegisters (cr, ci);
    return { _mm256_fmsub_pd (d.re, cr, _mm256_mul_pd (d.im, ci)), _mm256_fmadd_pd (d.re, ci, _mm256_mul_pd (d.im, cr)) };
}

// b * conj (w)
POLYRATE_AVX2 inline Complex4 timesConjugate (Complex4 b, const double* wr, const double* wi) noexcept
{
    // Conjugating here lets the inverse transform share the forward transform's twiddle table: (br
    // + i bi)(wr - i wi) has the parts br wr + bi wi and bi wr - br wi.
    const auto cr = _mm256_load_pd (wr), ci = _mm256_load_pd (wi);
    return { _mm256_fmadd_pd (b.re, cr, _mm256_mul_pd (b.im, ci)), _mm256_fmsub_pd (b.im, cr, _mm256_mul_pd (b.re, ci)) };
}

// Decimation in frequency, spans `span` and span / 2 in one pass over memory: the same
// butterflies as two radix-2 passes, in the same order of operations. One group of 2 span points
// whose first half is read from `firstRe`/`firstIm`, the second from `secondRe`/`secondIm`.
POLYRATE_AVX2 inline void forwardTwoSpansGroup (const double* firstRe, const double* firstIm, const double* secondRe,
                                                const double* secondIm, double* r, double* i, std::uint32_t span,
                                                const double* twiddleRe, const double* twiddleIm) noexcept
{
    const auto quarter = span / 2;
    const auto* wr = twiddleRe + span;
    const auto* wi = twiddleIm + span;
    const auto* vr = twiddleRe + quarter;
    const auto* vi = twiddleIm + quarter;

    for (std::uint32_t j = 0; j < quarter; j += 4)
    {
        const auto a = load4 (firstRe + j, firstIm + j);
        const auto b = load4 (firstRe + j + quarter, firstIm + j + quarter);
        const auto c = load4 (secondRe + j, secondIm + j);
        const auto d = load4 (secondRe + j + quarter, secondIm + j + quarter);
        const auto a1 = add4 (a, c), c1 = times (sub4 (a, c), wr + j, wi + j);
        const auto b1 = add4 (b, d), d1 = times (sub4 (b, d), wr + j + quarter, wi + j + quarter);
        store4 (r + j, i + j, add4 (a1, b1));
        store4 (r + j + quarter, i + j + quarter, times (sub4 (a1, b1), vr + j, vi + j));
        store4 (r + j + span, i + j + span, add4 (c1, d1));
        store4 (r + j + span + quarter, i + j + span + quarter, times (sub4 (c1, d1), vr + j, vi + j));
    }
}

POLYRATE_AVX2 void forwardTwoSpans (double* re, double* im, std::uint32_t size, std::uint32_t span,
                                    const double* twiddleRe, const double* twiddleIm) noexcept
{
    for (std::uint32_t group = 0; group < size; group += 2 * span)
        forwardTwoSpansGroup (re + group, im + group, re + group + span, im + group + span, re + group, im + group,
                              span, twiddleRe, twiddleIm);
}

// Spans 2 and 1 of the forward transform inside one vector of four points; their twiddles are 1
// and -i.
POLYRATE_AVX2 inline Complex4 forwardInsideVector (Complex4 x) noexcept
{
    const auto upperNegated = _mm256_setr_pd (1.0, 1.0, -1.0, -1.0);
    const auto oddNegated = _mm256_setr_pd (1.0, -1.0, 1.0, -1.0);
    auto r = x.re, i = x.im;
    // Multiplying by 1 or -1 is exact, so each multiply-add rounds once, like a plain sum or
    // difference. With the halves swapped in, lanes 0 and 1 become x0 + x2 and x1 + x3, lanes 2
    // and 3 become x0 - x2 and x1 - x3.
    r = _mm256_fmadd_pd (r, upperNegated, _mm256_permute2f128_pd (r, r, 0x01));
    i = _mm256_fmadd_pd (i, upperNegated, _mm256_permute2f128_pd (i, i, 0x01));
    // Lane 3 takes the factor -i: (r + i s)(-i) = s - i r. The new real part waits in its own
    // variable because the next line still needs the old r.
    const auto rTimesMinusI = _mm256_blend_pd (r, i, 0x8);
    i = _mm256_blend_pd (i, _mm256_sub_pd (_mm256_setzero_pd(), r), 0x8);
    r = rTimesMinusI;
    // Span 1: 0x5 swaps neighbours. Real input 1, 2, 3, 4 was 4, 6, -2, -2 after span 2; the
    // factor turned the last into 2i, and the result is 10, -2, -2 + 2i, -2 - 2i, which are bins
    // 0, 2, 1 and 3.
    r = _mm256_fmadd_pd (r, oddNegated, _mm256_permute_pd (r, 0x5));
    i = _mm256_fmadd_pd (i, oddNegated, _mm256_permute_pd (i, 0x5));
    return { r, i };
}

// forwardInsideVector with its four results in reverse order, for the places where the mirrored
// order reverses them: every result takes the same operations on the same values, only in
// other lanes, so the reversal costs nothing.
POLYRATE_AVX2 inline Complex4 forwardInsideVectorReversed (Complex4 x) noexcept
{
    const auto lowerNegated = _mm256_setr_pd (-1.0, -1.0, 1.0, 1.0);
    const auto evenNegated = _mm256_setr_pd (-1.0, 1.0, -1.0, 1.0);
    auto r = x.re, i = x.im;
    r = _mm256_fmadd_pd (_mm256_permute2f128_pd (r, r, 0x01), lowerNegated, r);
    i = _mm256_fmadd_pd (_mm256_permute2f128_pd (i, i, 0x01), lowerNegated, i);
    const auto rTimesMinusI = _mm256_blend_pd (r, i, 0x2);
    i = _mm256_blend_pd (i, _mm256_sub_pd (_mm256_setzero_pd(), r), 0x2);
    r = rTimesMinusI;
    r = _mm256_fmadd_pd (_mm256_permute_pd (r, 0x5), evenNegated, r);
    i = _mm256_fmadd_pd (_mm256_permute_pd (i, 0x5), evenNegated, i);
    return { r, i };
}

// Span 4 and the spans inside the vectors for the eight points a, b, in one pass over memory.
POLYRATE_AVX2 inline void forwardLastThreeSpans (Complex4 a, Complex4 b, double* re, double* im, const double* twiddleRe,
                                                 const double* twiddleIm) noexcept
{
    store4 (re, im, forwardInsideVector (add4 (a, b)));
    store4 (re + 4, im + 4, forwardInsideVector (times (sub4 (a, b), twiddleRe + 4, twiddleIm + 4)));
}

POLYRATE_AVX2 void fftForward (const double* firstRe, const double* firstIm, const double* secondRe,
                               const double* secondIm, double* re, double* im, std::uint32_t size,
                               const double* twiddleRe, const double* twiddleIm) noexcept
{
    // The first pass reads the two halves where they lie; the rest work in place.
    auto span = size / 2;

    if (span == 4)
    {
        forwardLastThreeSpans (load4 (firstRe, firstIm), load4 (secondRe, secondIm), re, im, twiddleRe, twiddleIm);
        return;
    }

    forwardTwoSpansGroup (firstRe, firstIm, secondRe, secondIm, re, im, span, twiddleRe, twiddleIm);

    for (span /= 4; span >= 8; span /= 4)
        forwardTwoSpans (re, im, size, span, twiddleRe, twiddleIm);

    if (span == 4)
    {
        for (std::uint32_t k = 0; k < size; k += 8)
            forwardLastThreeSpans (load4 (re + k, im + k), load4 (re + k + 4, im + k + 4), re + k, im + k, twiddleRe, twiddleIm);

        return;
    }

    for (std::uint32_t k = 0; k < size; k += 4)
        store4 (re + k, im + k, forwardInsideVector (load4 (re + k, im + k)));
}

// The butterflies of spans `span` and 2 span for the four points at j of each quarter of a group:
// its outputs are a1 + t2, b1 + u2, a1 - t2 and b1 - u2. wr/wi and vr/vi are the twiddles of the
// two spans, from their own offsets.
POLYRATE_AVX2 inline void inverseButterflies (const double* r, const double* i, std::uint32_t j, std::uint32_t span,
                                              const double* wr, const double* wi, const double* vr, const double* vi,
                                              Complex4& a1, Complex4& b1, Complex4& t2, Complex4& u2) noexcept
{
    const auto a = load4 (r + j, i + j);
    const auto b = load4 (r + j + span, i + j + span);
    const auto c = load4 (r + j + 2 * span, i + j + 2 * span);
    const auto d = load4 (r + j + 3 * span, i + j + 3 * span);
    const auto t = timesConjugate (b, wr + j, wi + j);
    const auto u = timesConjugate (d, wr + j, wi + j);
    a1 = add4 (a, t);
    b1 = sub4 (a, t);
    const auto c1 = add4 (c, u), d1 = sub4 (c, u);
    t2 = timesConjugate (c1, vr + j, vi + j);
    u2 = timesConjugate (d1, vr + j + span, vi + j + span);
}

// Decimation in time, spans `span` and 2 span in one pass; in the last pass only the second half
// of the result is formed.
POLYRATE_AVX2 void inverseTwoSpans (double* re, double* im, std::uint32_t size, std::uint32_t span,
                                    const double* twiddleRe, const double* twiddleIm) noexcept
{
    const auto* wr = twiddleRe + span;
    const auto* wi = twiddleIm + span;
    const auto* vr = twiddleRe + 2 * span;
    const auto* vi = twiddleIm + 2 * span;
    const bool last = 4 * span == size;

    for (std::uint32_t group = 0; group < size; group += 4 * span)
    {
        auto* r = re + group;
        auto* i = im + group;

        for (std::uint32_t j = 0; j < span; j += 4)
        {
            Complex4 a1, b1, t2, u2;
            inverseButterflies (r, i, j, span, wr, wi, vr, vi, a1, b1, t2, u2);

            if (! last)
            {
                store4 (r + j, i + j, add4 (a1, t2));
                store4 (r + j + span, i + j + span, add4 (b1, u2));
            }

            store4 (r + j + 2 * span, i + j + 2 * span, sub4 (a1, t2));
            store4 (r + j + 3 * span, i + j + 3 * span, sub4 (b1, u2));
        }
    }
}

// Spans 1 and 2 of the inverse transform inside one vector of four points; the conjugate
// twiddles are 1 and +i.
POLYRATE_AVX2 inline Complex4 inverseInsideVector (Complex4 x) noexcept
{
    const auto upperNegated = _mm256_setr_pd (1.0, 1.0, -1.0, -1.0);
    const auto oddNegated = _mm256_setr_pd (1.0, -1.0, 1.0, -1.0);
    auto r = x.re, i = x.im;
    // The steps of forwardInsideVector in reverse: neighbours first, then the halves. Input 10,
    // -2, -2 + 2i, -2 - 2i comes out as 4, 8, 12, 16, four times the samples 1, 2, 3, 4, because
    // nothing is scaled.
    r = _mm256_fmadd_pd (r, oddNegated, _mm256_permute_pd (r, 0x5));
    i = _mm256_fmadd_pd (i, oddNegated, _mm256_permute_pd (i, 0x5));
    // Lane 3 takes the factor +i: (r + i s) i = -s + i r. Again the new real part is held back
    // until the imaginary one has taken the old r.
    const auto rTimesI = _mm256_blend_pd (r, _mm256_sub_pd (_mm256_setzero_pd(), i), 0x8);
    i = _mm256_blend_pd (i, r, 0x8);
    r = rTimesI;
    r = _mm256_fmadd_pd (r, upperNegated, _mm256_permute2f128_pd (r, r, 0x01));
    i = _mm256_fmadd_pd (i, upperNegated, _mm256_permute2f128_pd (i, i, 0x01));
    return { r, i };
}

// The spans inside the vectors and span 4 in one pass over memory; at 8 points, the last pass,
// only the second half is formed.
POLYRATE_AVX2 inline void inverseInsideVectorsAndSpan4 (double* re, double* im, std::uint32_t size, const double* twiddleRe,
                                                        const double* twiddleIm) noexcept
{
    const bool last = size == 8;

    for (std::uint32_t k = 0; k < size; k += 8)
    {
        const auto a = inverseInsideVector (load4 (re + k, im + k));
        const auto t = timesConjugate (inverseInsideVector (load4 (re + k + 4, im + k + 4)), twiddleRe + 4, twiddleIm + 4);

        if (! last)
            store4 (re + k, im + k, add4 (a, t));

        store4 (re + k + 4, im + k + 4, sub4 (a, t));
    }
}

POLYRATE_AVX2 void fftInverseSecondHalf (double* re, double* im, std::uint32_t size, const double* twiddleRe,
                                         const double* twiddleIm) noexcept
{
    // After the spans inside the vectors, spans 4 .. size / 2 go in pairs; with an odd number of
    // them the first goes alone, in the same pass over memory as the spans inside the vectors.
    std::uint32_t remaining = 0;

    for (auto span = 4u; span < size; span *= 2)
        ++remaining;

    auto span = 4u;

    if (remaining % 2 != 0)
    {
        inverseInsideVectorsAndSpan4 (re, im, size, twiddleRe, twiddleIm);
        span *= 2;
    }
    else
    {
        for (std::uint32_t k = 0; k < size; k += 4)
            store4 (re + k, im + k, inverseInsideVector (load4 (re + k, im + k)));
    }

    for (; span < size; span *= 4)
        inverseTwoSpans (re, im, size, span, twiddleRe, twiddleIm);
}

// The last pass of fftInverseSecondHalf at 128 points, spans 32 and 64: the outputs at 64 + j
// and 96 + j, as inverseTwoSpans forms them.
POLYRATE_AVX2 inline void inverseLastTwoSpansOf (const double* r, const double* i, std::uint32_t j, const double* twiddleRe,
                                                 const double* twiddleIm, Complex4& first, Complex4& second) noexcept
{
    constexpr std::uint32_t span = 32;
    Complex4 a1, b1, t2, u2;
    inverseButterflies (r, i, j, span, twiddleRe + span, twiddleIm + span, twiddleRe + 2 * span, twiddleIm + 2 * span, a1, b1,
                        t2, u2);
    first = sub4 (a1, t2);
    second = sub4 (b1, u2);
}

// Four frame pairs from four points of a and of b: a 4 x 4 transpose.
POLYRATE_AVX2 inline void storeFramePairs (double* to, Complex4 a, Complex4 b) noexcept
{
    const auto t0 = _mm256_permute2f128_pd (a.re, b.re, 0x20), t2 = _mm256_permute2f128_pd (a.re, b.re, 0x31);
    const auto t1 = _mm256_permute2f128_pd (a.im, b.im, 0x20), t3 = _mm256_permute2f128_pd (a.im, b.im, 0x31);
    _mm256_storeu_pd (to, _mm256_unpacklo_pd (t0, t1));
    _mm256_storeu_pd (to + 4, _mm256_unpackhi_pd (t0, t1));
    _mm256_storeu_pd (to + 8, _mm256_unpacklo_pd (t2, t3));
    _mm256_storeu_pd (to + 12, _mm256_unpackhi_pd (t2, t3));
}

// That last pass for two spectra at once, their results' second halves going out as frame pairs.
POLYRATE_AVX2 inline void inverseLastTwoSpansToFramePairs (const double* aRe, const double* aIm, const double* bRe,
                                                           const double* bIm, double* frames, const double* twiddleRe,
                                                           const double* twiddleIm) noexcept
{
    constexpr std::uint32_t span = 32;

    for (std::uint32_t j = 0; j < span; j += 4)
    {
        Complex4 aFirst, aSecond, bFirst, bSecond;
        inverseLastTwoSpansOf (aRe, aIm, j, twiddleRe, twiddleIm, aFirst, aSecond);
        inverseLastTwoSpansOf (bRe, bIm, j, twiddleRe, twiddleIm, bFirst, bSecond);
        storeFramePairs (frames + 4 * j, aFirst, bFirst);
        storeFramePairs (frames + 4 * (j + span), aSecond, bSecond);
    }
}

// The scalar form of one position of realSpectrum / halfSpectrumOfRealPart, for the first
// octaves, which are shorter than a vector.
POLYRATE_AVX2 std::uint32_t mirror (std::uint32_t j) noexcept
{
    // Bin 0 is its own partner and belongs to no octave; the formula below holds from 1 on.
    if (j == 0)
        return 0;

    std::uint32_t octave = 1;

    // Finds the largest power of two not above j, where its octave starts. For j = 5 that is 4 and
    // the partner is 12 - 1 - 5 = 6: in an 8-point transform these positions hold bins 5 and 3,
    // which add up to 8. Position 1 is its own partner.
    while (2 * octave <= j)
        octave *= 2;

    return 3 * octave - 1 - j;
}

POLYRATE_AVX2 void realSpectrumAt (std::uint32_t j, const double* zRe, const double* zIm, double* xRe, double* xIm,
                                   const double* twiddleRe, const double* twiddleIm) noexcept
{
    const auto partner = mirror (j);
    // b is the conjugate of the partner bin, hence the minus on its imaginary part. Half of a + b
    // is the spectrum of the even samples (er, ei); half of a - b, times -i, is that of the odd
    // ones (orr, oi).
    const auto ar = zRe[j], ai = zIm[j], br = zRe[partner], bi = -zIm[partner];
    const auto er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
    const auto orr = 0.5 * (ai - bi), oi = -0.5 * (ar - br);
    const auto tr = orr * twiddleRe[j] - oi * twiddleIm[j];
    const auto ti = orr * twiddleIm[j] + oi * twiddleRe[j];
    // Bins k and k + N differ only in the sign of the twiddled odd part, and in the bit-reversed
    // order of 2N points they are neighbours. At j = 0 the twiddle is 1, so z = 3 + i gives 4 and
    // 2.
    xRe[2 * j] = er + tr;
    xIm[2 * j] = ei + ti;
    xRe[2 * j + 1] = er - tr;
    xIm[2 * j + 1] = ei - ti;
}

POLYRATE_AVX2 inline __m256d reversed (__m256d x) noexcept
{
    return _mm256_permute4x64_pd (x, 0x1b);
}

POLYRATE_AVX2 void realSpectrum (const double* zRe, const double* zIm, double* xRe, double* xIm, std::uint32_t n,
                                 const double* twiddleRe, const double* twiddleIm) noexcept
{
    // Position 0 and the octaves 1 and 2 to 3 are too short for a vector. The test against n
    // covers transforms of fewer than four points.
    for (std::uint32_t j = 0; j < n && j < 4; ++j)
        realSpectrumAt (j, zRe, zIm, xRe, xIm, twiddleRe, twiddleIm);

    const auto half = _mm256_set1_pd (0.5), minusHalf = _mm256_set1_pd (-0.5);

    // Octave by octave; the partners of j0 .. j0 + 3 are the four before 3 octave - j0, reversed.
    for (std::uint32_t octave = 4; octave < n; octave *= 2)
    {
        for (auto j0 = octave; j0 < 2 * octave; j0 += 4)
        {
            // With octave 8 and j0 = 8 base is 12, so positions 8, 9, 10, 11 meet 15, 14, 13, 12
            // after the reversal; with j0 = 12 base is 8.
            const auto base = 3 * octave - 4 - j0;
            const auto ar = _mm256_loadu_pd (zRe + j0), ai = _mm256_loadu_pd (zIm + j0);
            const auto br = reversed (_mm256_loadu_pd (zRe + base));
            // Loaded without the minus of the conjugation; the additions and subtractions of ai
            // below are exchanged against realSpectrumAt to make up for it.
            const auto minusBi = reversed (_mm256_loadu_pd (zIm + base));
            const auto er = _mm256_mul_pd (half, _mm256_add_pd (ar, br));
            const auto ei = _mm256_mul_pd (half, _mm256_sub_pd (ai, minusBi));
            const auto orr = _mm256_mul_pd (half, _mm256_add_pd (ai, minusBi));
            const auto oi = _mm256_mul_pd (minusHalf, _mm256_sub_pd (ar, br));
            const auto wr = _mm256_loadu_pd (twiddleRe + j0), wi = _mm256_loadu_pd (twiddleIm + j0);
            const auto tr = _mm256_fmsub_pd (orr, wr, _mm256_mul_pd (oi, wi));
            const auto ti = _mm256_fmadd_pd (orr, wi, _mm256_mul_pd (oi, wr));
            // Both bins of each position go out side by side, at 2j and 2j + 1. The output arrays
            // must not be the input ones: positions from 2 j0 on are input to the next octave.
            interleaveStore (xRe + 2 * j0, _mm256_add_pd (er, tr), _mm256_sub_pd (er, tr));
            interleaveStore (xIm + 2 * j0, _mm256_add_pd (ei, ti), _mm256_sub_pd (ei, ti));
        }
    }
}

POLYRATE_AVX2 void halfSpectrumAt (std::uint32_t j, const double* yRe, const double* yIm, double* zRe, double* zIm,
                                   const double* twiddleRe, const double* twiddleIm) noexcept
{
    const auto partner = mirror (j);
    // x is half the sum of Y at bin k and the conjugate of Y at bin 2N - k, which is the spectrum
    // of the signal's real part; v is the same for bin k + N. Bin 2N - k lies at 2 partner + 1 and
    // bin N - k at 2 partner, so the parities cross over.
    const auto xr = 0.5 * (yRe[2 * j] + yRe[2 * partner + 1]), xi = 0.5 * (yIm[2 * j] - yIm[2 * partner + 1]);
    const auto vr = 0.5 * (yRe[2 * j + 1] + yRe[2 * partner]), vi = 0.5 * (yIm[2 * j + 1] - yIm[2 * partner]);
    const auto dr = xr - vr, di = xi - vi;
    const auto orr = dr * twiddleRe[j] + di * twiddleIm[j];
    const auto oi = di * twiddleRe[j] - dr * twiddleIm[j];
    // Forms z = (x + v) + i (x - v) conj (w): the factor i moves oi, negated, into the real part
    // and orr into the imaginary part. x + v is not halved, because an unscaled inverse of 2N
    // points adds both bins into each even sample.
    zRe[j] = (xr + vr) - oi;
    zIm[j] = (xi + vi) + orr;
}

// Even and odd lanes of eight consecutive doubles. The unpacks leave them in the order 0 2 1 3,
// which one permutation turns into 0 1 2 3 or, for a partner, straight into 3 2 1 0.
POLYRATE_AVX2 inline void splitEight (const double* from, __m256d& even, __m256d& odd) noexcept
{
    const auto first = _mm256_loadu_pd (from), second = _mm256_loadu_pd (from + 4);
    even = _mm256_permute4x64_pd (_mm256_unpacklo_pd (first, second), 0xd8);
    odd = _mm256_permute4x64_pd (_mm256_unpackhi_pd (first, second), 0xd8);
}

POLYRATE_AVX2 inline void splitEightReversed (const double* from, __m256d& even, __m256d& odd) noexcept
{
    const auto first = _mm256_loadu_pd (from), second = _mm256_loadu_pd (from + 4);
    even = _mm256_permute4x64_pd (_mm256_unpacklo_pd (first, second), 0x27);
    odd = _mm256_permute4x64_pd (_mm256_unpackhi_pd (first, second), 0x27);
}

POLYRATE_AVX2 void halfSpectrumOfRealPart (const double* yRe, const double* yIm, double* zRe, double* zIm, std::uint32_t n,
                                           const double* twiddleRe, const double* twiddleIm) noexcept
{
    // Position 0 cannot go through halfSpectrumAt, which would pair bin 0 with bin N. Each of
    // these two is its own mirror, so the real part of the signal keeps just their real parts: yRe
    // of 4 and 2 gives z = 6 + 2i.
    zRe[0] = yRe[0] + yRe[1];
    zIm[0] = yRe[0] - yRe[1];

    for (std::uint32_t j = 1; j < n && j < 4; ++j)
        halfSpectrumAt (j, yRe, yIm, zRe, zIm, twiddleRe, twiddleIm);

    const auto half = _mm256_set1_pd (0.5);

    for (std::uint32_t octave = 4; octave < n; octave *= 2)
    {
        for (auto j0 = octave; j0 < 2 * octave; j0 += 4)
        {
            // The pairing of realSpectrum again; indices into Y are doubled because each position
            // of z draws on two neighbouring bins of Y.
            const auto base = 3 * octave - 4 - j0;
            __m256d evenR, oddR, evenI, oddI, partnerEvenR, partnerOddR, partnerEvenI, partnerOddI;
            splitEight (yRe + 2 * j0, evenR, oddR);
            splitEight (yIm + 2 * j0, evenI, oddI);
            splitEightReversed (yRe + 2 * base, partnerEvenR, partnerOddR);
            splitEightReversed (yIm + 2 * base, partnerEvenI, partnerOddI);
            // Even lanes meet the partner's odd lanes and the other way round, as in
            // halfSpectrumAt; the reversed split has already put the partners in matching order.
            const auto xr = _mm256_mul_pd (half, _mm256_add_pd (evenR, partnerOddR));
            const auto xi = _mm256_mul_pd (half, _mm256_sub_pd (evenI, partnerOddI));
            const auto vr = _mm256_mul_pd (half, _mm256_add_pd (oddR, partnerEvenR));
            const auto vi = _mm256_mul_pd (half, _mm256_sub_pd (oddI, partnerEvenI));
            const auto dr = _mm256_sub_pd (xr, vr), di = _mm256_sub_pd (xi, vi);
            const auto wr = _mm256_loadu_pd (twiddleRe + j0), wi = _mm256_loadu_pd (twiddleIm + j0);
            const auto orr = _mm256_fmadd_pd (dr, wr, _mm256_mul_pd (di, wi));
            const auto oi = _mm256_fmsub_pd (di, wr, _mm256_mul_pd (dr, wi));
            _mm256_storeu_pd (zRe + j0, _mm256_sub_pd (_mm256_add_pd (xr, vr), oi));
            _mm256_storeu_pd (zIm + j0, _mm256_add_pd (_mm256_add_pd (xi, vi), orr));
        }
    }
}

// Eight bins from `first`, summed over `count` partitions: every spectrum's imaginary half lies
// `size` after its real half, every kernel's `kernelHalf` after its own, one kernel every
// 2 * kernelHalf. Each product term has its own accumulator, so that the additions of successive
// partitions overlap instead of waiting on one another.
POLYRATE_AVX2 inline void sumProductsOfEight (const double* const* spectra, const double* kernels, double* out,
                                              std::uint32_t first, std::uint32_t size, std::uint32_t kernelHalf,
                                              std::uint32_t count) noexcept
{
    auto rr0 = _mm256_setzero_pd(), rr1 = rr0, ii0 = rr0, ii1 = rr0;
    auto ri0 = rr0, ri1 = rr0, ir0 = rr0, ir1 = rr0;
    const auto* h = kernels + first;

    for (std::uint32_t p = 0; p < count; ++p, h += 2 * (std::uint64_t) kernelHalf)
    {
        const auto* x = spectra[p] + first;
        const auto xr0 = _mm256_load_pd (x), xr1 = _mm256_load_pd (x + 4);
        const auto xi0 = _mm256_load_pd (x + size), xi1 = _mm256_load_pd (x + size + 4);
        auto hr0 = _mm256_load_pd (h), hr1 = _mm256_load_pd (h + 4);
        auto hi0 = _mm256_load_pd (h + kernelHalf), hi1 = _mm256_load_pd (h + kernelHalf + 4);
        keepInRegisters (hr0, hr1, hi0, hi1);
        rr0 = _mm256_fmadd_pd (xr0, hr0, rr0);
        rr1 = _mm256_fmadd_pd (xr1, hr1, rr1);
        ii0 = _mm256_fmadd_pd (xi0, hi0, ii0);
        ii1 = _mm256_fmadd_pd (xi1, hi1, ii1);
        ri0 = _mm256_fmadd_pd (xr0, hi0, ri0);
        ri1 = _mm256_fmadd_pd (xr1, hi1, ri1);
        ir0 = _mm256_fmadd_pd (xi0, hr0, ir0);
        ir1 = _mm256_fmadd_pd (xi1, hr1, ir1);
    }

    _mm256_store_pd (out + first, _mm256_sub_pd (rr0, ii0));
    _mm256_store_pd (out + first + 4, _mm256_sub_pd (rr1, ii1));
    _mm256_store_pd (out + size + first, _mm256_add_pd (ri0, ir0));
    _mm256_store_pd (out + size + first + 4, _mm256_add_pd (ri1, ir1));
}

POLYRATE_AVX2 void multiplyAccumulate (const double* const* spectra, const double* kernels, double* out,
                                       std::uint32_t size, std::uint32_t count) noexcept
{
    for (std::uint32_t k = 0; k < size; k += 8)
        sumProductsOfEight (spectra, kernels, out, k, size, size, count);
}

POLYRATE_AVX2 inline void tradeReversed (double* x, std::uint32_t low, std::uint32_t high) noexcept
{
    const auto a = _mm256_load_pd (x + low), b = _mm256_load_pd (x + high);
    _mm256_store_pd (x + low, reversed (b));
    _mm256_store_pd (x + high, reversed (a));
}

POLYRATE_AVX2 void mirrorOctaves (double* re, double* im, std::uint32_t size) noexcept
{
    // The first and last vectors of each half trade places, reversed, and so on inwards.
    for (std::uint32_t octave = 8; octave < size; octave *= 2)
    {
        for (auto low = octave + octave / 2, high = 2 * octave - 4; low <= high; low += 4, high -= 4)
        {
            tradeReversed (re, low, high);
            tradeReversed (im, low, high);
        }
    }
}

POLYRATE_AVX2 void multiplyAccumulateOfReal (const double* const* spectra, const double* kernels, const double* otherKernels,
                                             double* out, double* otherOut, std::uint32_t size, std::uint32_t count) noexcept
{
    const auto kept = size / 2 + 4;
    const auto stride = 2 * (std::uint64_t) kept;
    const bool both = otherKernels != nullptr && otherOut != nullptr;

    // The first eight bins, whose kernels are kept whole.
    sumProductsOfEight (spectra, kernels, out, 0, size, kept, count);

    if (both)
        sumProductsOfEight (spectra, otherKernels, otherOut, 0, size, kept, count);

    // Then four kept bins at a time with their four partners, stored half an octave later in the
    // same lane order: the partners take the conjugate kernel, and their sums go back reversed
    // to the partners' own places.
    for (std::uint32_t octave = 8; octave < size; octave *= 2)
    {
        for (auto j0 = octave; j0 < octave + octave / 2; j0 += 4)
        {
            const auto partners = j0 + octave / 2;
            const auto base = 3 * octave - 4 - j0;
            const auto* h = kernels + (j0 - octave / 2 + 4);

            if (! both)
            {
                auto rr = _mm256_setzero_pd(), ii = rr, ri = rr, ir = rr;
                auto prr = rr, pii = rr, pri = rr, pir = rr;

                for (std::uint32_t p = 0; p < count; ++p, h += stride)
                {
                    const auto* x = spectra[p];
                    const auto xr = _mm256_load_pd (x + j0), xi = _mm256_load_pd (x + size + j0);
                    const auto yr = _mm256_load_pd (x + partners), yi = _mm256_load_pd (x + size + partners);
                    const auto hr = _mm256_load_pd (h), hi = _mm256_load_pd (h + kept);
                    rr = _mm256_fmadd_pd (xr, hr, rr);
                    ii = _mm256_fmadd_pd (xi, hi, ii);
                    ri = _mm256_fmadd_pd (xr, hi, ri);
                    ir = _mm256_fmadd_pd (xi, hr, ir);
                    prr = _mm256_fmadd_pd (yr, hr, prr);
                    pii = _mm256_fmadd_pd (yi, hi, pii);
                    pri = _mm256_fmadd_pd (yr, hi, pri);
                    pir = _mm256_fmadd_pd (yi, hr, pir);
                }

                _mm256_store_pd (out + j0, _mm256_sub_pd (rr, ii));
                _mm256_store_pd (out + size + j0, _mm256_add_pd (ri, ir));
                _mm256_store_pd (out + base, reversed (_mm256_add_pd (prr, pii)));
                _mm256_store_pd (out + size + base, reversed (_mm256_sub_pd (pir, pri)));
                continue;
            }

            // Two kernel sets: eight sums are all the registers allow, so each sum takes both of
            // its products in turn.
            const auto* g = otherKernels + (j0 - octave / 2 + 4);
            auto aRe = _mm256_setzero_pd(), aIm = aRe, apRe = aRe, apIm = aRe;
            auto bRe = aRe, bIm = aRe, bpRe = aRe, bpIm = aRe;

            for (std::uint32_t p = 0; p < count; ++p, h += stride, g += stride)
            {
                const auto* x = spectra[p];
                const auto xr = _mm256_load_pd (x + j0), xi = _mm256_load_pd (x + size + j0);
                const auto yr = _mm256_load_pd (x + partners), yi = _mm256_load_pd (x + size + partners);
                const auto hr = _mm256_load_pd (h), hi = _mm256_load_pd (h + kept);
                aRe = _mm256_fnmadd_pd (xi, hi, _mm256_fmadd_pd (xr, hr, aRe));
                aIm = _mm256_fmadd_pd (xi, hr, _mm256_fmadd_pd (xr, hi, aIm));
                apRe = _mm256_fmadd_pd (yi, hi, _mm256_fmadd_pd (yr, hr, apRe));
                apIm = _mm256_fnmadd_pd (yr, hi, _mm256_fmadd_pd (yi, hr, apIm));
                const auto gr = _mm256_load_pd (g), gi = _mm256_load_pd (g + kept);
                bRe = _mm256_fnmadd_pd (xi, gi, _mm256_fmadd_pd (xr, gr, bRe));
                bIm = _mm256_fmadd_pd (xi, gr, _mm256_fmadd_pd (xr, gi, bIm));
                bpRe = _mm256_fmadd_pd (yi, gi, _mm256_fmadd_pd (yr, gr, bpRe));
                bpIm = _mm256_fnmadd_pd (yr, gi, _mm256_fmadd_pd (yi, gr, bpIm));
            }

            _mm256_store_pd (out + j0, aRe);
            _mm256_store_pd (out + size + j0, aIm);
            _mm256_store_pd (out + base, reversed (apRe));
            _mm256_store_pd (out + size + base, reversed (apIm));
            _mm256_store_pd (otherOut + j0, bRe);
            _mm256_store_pd (otherOut + size + j0, bIm);
            _mm256_store_pd (otherOut + base, reversed (bpRe));
            _mm256_store_pd (otherOut + size + base, reversed (bpIm));
        }
    }
}

// One output of the half-band sum in scalar form, with the rounding of one vector lane.
POLYRATE_AVX2 double halfbandSum (double start, const double* near, const double* far, const double* taps,
                                  std::uint32_t halfLength) noexcept
{
    // halfbandUp starts from zero, halfbandDown from its weighted centre sample.
    auto sum = _mm_set_sd (start);

    // q is widened to a signed type before the minus, since negating the unsigned value would give
    // a huge positive index. near walks back in time while far walks forward, until they meet in
    // the middle.
    for (std::uint32_t q = 0; q < halfLength; ++q)
        sum = _mm_fmadd_sd (_mm_set_sd (taps[q]), _mm_add_sd (_mm_set_sd (near[-(std::int64_t) q]), _mm_set_sd (far[q])), sum);

    return _mm_cvtsd_f64 (sum);
}


POLYRATE_AVX2 void halfbandUp (const double* x, double* out, std::uint32_t count, const double* taps,
                               std::uint32_t halfLength) noexcept
{
    // The distance from the newest sample of the sum to the oldest. With halfLength 3 it is 5: tap
    // 0 weighs x[j] + x[j - 5], tap 1 x[j - 1] + x[j - 4], tap 2 x[j - 2] + x[j - 3], and x[j - 2]
    // is the copied sample. At j = 0 the reads reach five samples into the history.
    const auto far = 2 * (std::int64_t) halfLength - 1;
    const auto copyOffset = (std::int64_t) halfLength - 1;
    std::uint32_t j = 0;

    // Sixteen positions at a time in four independent sums, so that their multiply-adds overlap. A
    // count of 23 is split into 16, 4 and 3. All three loops start from zero and take the taps in
    // order of q, adding the two samples first and fusing once per tap; a change to one loop must
    // be made in the others, or results would depend on the split into calls.
    for (; j + 16 <= count; j += 16)
    {
        auto s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
        const auto* near = x + j;
        const auto* back = x + j - far;

        for (std::uint32_t q = 0; q < halfLength; ++q)
        {
            const auto tap = _mm256_broadcast_sd (taps + q);
            const auto* a = near - q;
            const auto* b = back + q;
            s0 = _mm256_fmadd_pd (tap, _mm256_add_pd (_mm256_loadu_pd (a), _mm256_loadu_pd (b)), s0);
            s1 = _mm256_fmadd_pd (tap, _mm256_add_pd (_mm256_loadu_pd (a + 4), _mm256_loadu_pd (b + 4)), s1);
            s2 = _mm256_fmadd_pd (tap, _mm256_add_pd (_mm256_loadu_pd (a + 8), _mm256_loadu_pd (b + 8)), s2);
            s3 = _mm256_fmadd_pd (tap, _mm256_add_pd (_mm256_loadu_pd (a + 12), _mm256_loadu_pd (b + 12)), s3);
        }

        // The copied samples need no arithmetic: the odd outputs are input samples, delayed by
        // halfLength - 1 to line up with the filtered ones.
        const auto* copied = x + j - copyOffset;
        interleaveStore (out + 2 * j, s0, _mm256_loadu_pd (copied));
        interleaveStore (out + 2 * j + 8, s1, _mm256_loadu_pd (copied + 4));
        interleaveStore (out + 2 * j + 16, s2, _mm256_loadu_pd (copied + 8));
        interleaveStore (out + 2 * j + 24, s3, _mm256_loadu_pd (copied + 12));
    }

    for (; j + 4 <= count; j += 4)
    {
        auto s = _mm256_setzero_pd();

        for (std::uint32_t q = 0; q < halfLength; ++q)
            s = _mm256_fmadd_pd (_mm256_broadcast_sd (taps + q),
                                 _mm256_add_pd (_mm256_loadu_pd (x + j - q), _mm256_loadu_pd (x + j - far + q)), s);

        interleaveStore (out + 2 * j, s, _mm256_loadu_pd (x + j - copyOffset));
    }

    for (; j < count; ++j)
    {
        out[2 * j] = halfbandSum (0.0, x + j, x + j - far, taps, halfLength);
        // The index is signed because it is negative at the start of a call when halfLength
        // exceeds 1, and then reads the history.
        out[2 * j + 1] = x[(std::int64_t) j - copyOffset];
    }
}

POLYRATE_AVX2 void halfbandDown (const double* even, const double* odd, double* out, std::uint32_t count,
                                 const double* taps, std::uint32_t halfLength) noexcept
{
    const auto far = 2 * (std::int64_t) halfLength - 1;
    const auto half = _mm256_set1_pd (0.5);
    // The sample in the middle of the filter's reach. For n below halfLength it comes from the
    // history in front of odd.
    const auto* centre = odd - halfLength;
    std::uint32_t n = 0;

    for (; n + 16 <= count; n += 16)
    {
        // The centre term goes in first, here and in both loops below; added last, it would round
        // differently. For a constant input of 1 the output is 0.5 plus twice the sum of the taps.
        auto s0 = _mm256_mul_pd (half, _mm256_loadu_pd (centre + n));
        auto s1 = _mm256_mul_pd (half, _mm256_loadu_pd (centre + n + 4));
        auto s2 = _mm256_mul_pd (half, _mm256_loadu_pd (centre + n + 8));
        auto s3 = _mm256_mul_pd (half, _mm256_loadu_pd (centre + n + 12));
        const auto* near = even + n;
        const auto* back = even + n - far;

        for (std::uint32_t q = 0; q < halfLength; ++q)
        {
            const auto tap = _mm256_broadcast_sd (taps + q);
            const auto* a = near - q;
            const auto* b = back + q;
            s0 = _mm256_fmadd_pd (tap, _mm256_add_pd (_mm256_loadu_pd (a), _mm256_loadu_pd (b)), s0);
            s1 = _mm256_fmadd_pd (tap, _mm256_add_pd (_mm256_loadu_pd (a + 4), _mm256_loadu_pd (b + 4)), s1);
            s2 = _mm256_fmadd_pd (tap, _mm256_add_pd (_mm256_loadu_pd (a + 8), _mm256_loadu_pd (b + 8)), s2);
            s3 = _mm256_fmadd_pd (tap, _mm256_add_pd (_mm256_loadu_pd (a + 12), _mm256_loadu_pd (b + 12)), s3);
        }

        _mm256_storeu_pd (out + n, s0);
        _mm256_storeu_pd (out + n + 4, s1);
        _mm256_storeu_pd (out + n + 8, s2);
        _mm256_storeu_pd (out + n + 12, s3);
    }

    for (; n + 4 <= count; n += 4)
    {
        auto s = _mm256_mul_pd (half, _mm256_loadu_pd (centre + n));

        for (std::uint32_t q = 0; q < halfLength; ++q)
            s = _mm256_fmadd_pd (_mm256_broadcast_sd (taps + q),
                                 _mm256_add_pd (_mm256_loadu_pd (even + n - q), _mm256_loadu_pd (even + n - far + q)), s);

        _mm256_storeu_pd (out + n, s);
    }

    // Up to three outputs are left; the centre term is passed as the start value to keep the order
    // of the vector loops.
    for (; n < count; ++n)
        out[n] = halfbandSum (0.5 * centre[n], even + n, even + n - far, taps, halfLength);
}

// The size every converter's first stage uses, with its loops laid out for it: the same
// operations in the same order, with fixed offsets and no loop counters.
POLYRATE_AVX2 POLYRATE_FLATTEN void fftForward128 (const double* firstRe, const double* firstIm, const double* secondRe,
                                                   const double* secondIm, double* re, double* im, const double* twiddleRe,
                                                   const double* twiddleIm) noexcept
{
    fftForward (firstRe, firstIm, secondRe, secondIm, re, im, 128, twiddleRe, twiddleIm);
}

// Span 4 and the spans inside the vectors for the eight points at k, left in registers, each half
// in reverse order where asked.
POLYRATE_AVX2 inline void forwardLastThreeSpansOf (const double* re, const double* im, std::uint32_t k, bool reverseLow,
                                                   bool reverseHigh, const double* twiddleRe, const double* twiddleIm,
                                                   Complex4& low, Complex4& high) noexcept
{
    const auto a = load4 (re + k, im + k), b = load4 (re + k + 4, im + k + 4);
    const auto sum = add4 (a, b), difference = times (sub4 (a, b), twiddleRe + 4, twiddleIm + 4);
    low = reverseLow ? forwardInsideVectorReversed (sum) : forwardInsideVector (sum);
    high = reverseHigh ? forwardInsideVectorReversed (difference) : forwardInsideVector (difference);
}

// The eight points at k and the eight at m, which the second half of an octave of `octave`
// points (32 or more) swaps, reversed, in the mirrored order: both are transformed before either
// is stored, since each lands on the other.
POLYRATE_AVX2 inline void forwardLastThreeSpansSwapped (double* re, double* im, std::uint32_t k, std::uint32_t m,
                                                        std::uint32_t octave, const double* twiddleRe,
                                                        const double* twiddleIm) noexcept
{
    Complex4 low, high, otherLow, otherHigh;
    forwardLastThreeSpansOf (re, im, k, true, true, twiddleRe, twiddleIm, low, high);
    forwardLastThreeSpansOf (re, im, m, true, true, twiddleRe, twiddleIm, otherLow, otherHigh);
    const auto end = 3 * octave + octave / 2;
    store4 (re + end - 4 - k, im + end - 4 - k, low);
    store4 (re + end - 8 - k, im + end - 8 - k, high);
    store4 (re + end - 4 - m, im + end - 4 - m, otherLow);
    store4 (re + end - 8 - m, im + end - 8 - m, otherHigh);
}

// fftForward128 with the last pass storing in mirrored order (see mirrorOctaves).
POLYRATE_AVX2 POLYRATE_FLATTEN void fftForwardMirrored128 (const double* firstRe, const double* firstIm, const double* secondRe,
                                                           const double* secondIm, double* re, double* im,
                                                           const double* twiddleRe, const double* twiddleIm) noexcept
{
    forwardTwoSpansGroup (firstRe, firstIm, secondRe, secondIm, re, im, 64, twiddleRe, twiddleIm);
    forwardTwoSpans (re, im, 128, 16, twiddleRe, twiddleIm);
    Complex4 low, high;

    // The first eight points and the first halves of the octaves stay where they are.
    constexpr std::uint32_t inPlace[] = { 0, 16, 32, 40, 64, 72, 80, 88 };

    for (const auto k : inPlace)
    {
        forwardLastThreeSpansOf (re, im, k, false, false, twiddleRe, twiddleIm, low, high);
        store4 (re + k, im + k, low);
        store4 (re + k + 4, im + k + 4, high);
    }

    // Octave 8 reverses points 12 to 15 in place, octave 16 the eight from 24 onto themselves.
    forwardLastThreeSpansOf (re, im, 8, false, true, twiddleRe, twiddleIm, low, high);
    store4 (re + 8, im + 8, low);
    store4 (re + 12, im + 12, high);
    forwardLastThreeSpansOf (re, im, 24, true, true, twiddleRe, twiddleIm, low, high);
    store4 (re + 28, im + 28, low);
    store4 (re + 24, im + 24, high);

    forwardLastThreeSpansSwapped (re, im, 48, 56, 32, twiddleRe, twiddleIm);
    forwardLastThreeSpansSwapped (re, im, 96, 120, 64, twiddleRe, twiddleIm);
    forwardLastThreeSpansSwapped (re, im, 104, 112, 64, twiddleRe, twiddleIm);
}

POLYRATE_AVX2 POLYRATE_FLATTEN void fftInverseSecondHalf128 (double* re, double* im, const double* twiddleRe,
                                                             const double* twiddleIm) noexcept
{
    fftInverseSecondHalf (re, im, 128, twiddleRe, twiddleIm);
}

// All passes of fftInverseSecondHalf at 128 points but the last: the spans inside the vectors with
// span 4, then spans 8 and 16.
POLYRATE_AVX2 inline void inverseFirstPasses128 (double* re, double* im, const double* twiddleRe, const double* twiddleIm) noexcept
{
    inverseInsideVectorsAndSpan4 (re, im, 128, twiddleRe, twiddleIm);
    inverseTwoSpans (re, im, 128, 8, twiddleRe, twiddleIm);
}

POLYRATE_AVX2 POLYRATE_FLATTEN void fftInverseSecondHalvesToFramePairs128 (double* aRe, double* aIm, double* bRe, double* bIm,
                                                                           double* frames, const double* twiddleRe,
                                                                           const double* twiddleIm) noexcept
{
    inverseFirstPasses128 (aRe, aIm, twiddleRe, twiddleIm);
    inverseFirstPasses128 (bRe, bIm, twiddleRe, twiddleIm);
    inverseLastTwoSpansToFramePairs (aRe, aIm, bRe, bIm, frames, twiddleRe, twiddleIm);
}

// The transforms and the products work on whole vectors; other sizes take the baseline loops,
// chosen by size alone so that a converter always takes the same path.
POLYRATE_AVX2 void fftForwardAnySize (const double* firstRe, const double* firstIm, const double* secondRe,
                                      const double* secondIm, double* re, double* im, std::uint32_t size,
                                      const double* twiddleRe, const double* twiddleIm) noexcept
{
    if (size == 128)
        fftForward128 (firstRe, firstIm, secondRe, secondIm, re, im, twiddleRe, twiddleIm);
    else if (size >= 8)
        fftForward (firstRe, firstIm, secondRe, secondIm, re, im, size, twiddleRe, twiddleIm);
    else
        detail::baselineKernels().fftForward (firstRe, firstIm, secondRe, secondIm, re, im, size, twiddleRe, twiddleIm);
}

POLYRATE_AVX2 void fftForwardMirroredAnySize (const double* firstRe, const double* firstIm, const double* secondRe,
                                              const double* secondIm, double* re, double* im, std::uint32_t size,
                                              const double* twiddleRe, const double* twiddleIm) noexcept
{
    if (size == 128)
    {
        fftForwardMirrored128 (firstRe, firstIm, secondRe, secondIm, re, im, twiddleRe, twiddleIm);
        return;
    }

    fftForwardAnySize (firstRe, firstIm, secondRe, secondIm, re, im, size, twiddleRe, twiddleIm);
    mirrorOctaves (re, im, size);
}

POLYRATE_AVX2 void fftInverseAnySize (double* re, double* im, std::uint32_t size, const double* twiddleRe,
                                      const double* twiddleIm) noexcept
{
    if (size == 128)
        fftInverseSecondHalf128 (re, im, twiddleRe, twiddleIm);
    else if (size >= 8)
        fftInverseSecondHalf (re, im, size, twiddleRe, twiddleIm);
    else
        detail::baselineKernels().fftInverseSecondHalf (re, im, size, twiddleRe, twiddleIm);
}

POLYRATE_AVX2 void multiplyAccumulateAnySize (const double* const* spectra, const double* kernels, double* out,
                                              std::uint32_t size, std::uint32_t count) noexcept
{
    // The vector loop takes eight bins per round and would run past the end of any other size.
    if (size % 8 == 0)
        multiplyAccumulate (spectra, kernels, out, size, count);
    else
        detail::baselineKernels().multiplyAccumulate (spectra, kernels, out, size, count);
}

POLYRATE_AVX2 void splitPairs (const double* pairs, double* even, double* odd, std::uint32_t count, std::uint32_t stride) noexcept
{
    std::uint32_t j = 0;

    if (stride == 1)
    {
        for (; j + 4 <= count; j += 4)
        {
            const auto first = _mm256_loadu_pd (pairs + 2 * j);      // e0 o0 e1 o1
            const auto second = _mm256_loadu_pd (pairs + 2 * j + 4); // e2 o2 e3 o3
            // The unpacks give e0 e2 e1 e3 and o0 o2 o1 o3; 0xd8 exchanges the two middle lanes.
            _mm256_storeu_pd (even + j, _mm256_permute4x64_pd (_mm256_unpacklo_pd (first, second), 0xd8));
            _mm256_storeu_pd (odd + j, _mm256_permute4x64_pd (_mm256_unpackhi_pd (first, second), 0xd8));
        }
    }
    else if (stride == 2)
    {
        // One channel of pair-interleaved frames: its samples are every other double. The last
        // load reaches one double past the group's last sample, so the final group goes scalar.
        for (; j + 5 <= count; j += 4)
        {
            // A pair takes four doubles here, its even sample at 4j and its odd one at 4j + 2.
            // With a count of 8 the loop runs once and leaves four pairs to the scalar loop; with
            // 9 it runs twice and leaves one.
            const auto* from = pairs + 4 * j;
            const auto low = _mm256_unpacklo_pd (_mm256_loadu_pd (from), _mm256_loadu_pd (from + 4));       // e0 e1 o0 o1
            const auto high = _mm256_unpacklo_pd (_mm256_loadu_pd (from + 8), _mm256_loadu_pd (from + 12)); // e2 e3 o2 o3
            _mm256_storeu_pd (even + j, _mm256_permute2f128_pd (low, high, 0x20));
            _mm256_storeu_pd (odd + j, _mm256_permute2f128_pd (low, high, 0x31));
        }
    }

    // Takes what the vector loops leave, and the whole input for a stride other than 1 or 2.
    for (; j < count; ++j)
    {
        even[j] = pairs[2 * j * stride];
        odd[j] = pairs[(2 * j + 1) * stride];
    }
}

POLYRATE_AVX2 void mergePairs (const double* even, const double* odd, double* pairs, std::uint32_t count) noexcept
{
    std::uint32_t j = 0;

    // The reverse of splitPairs with stride 1, four pairs at a time; the loop below adds up to
    // three more.
    for (; j + 4 <= count; j += 4)
        interleaveStore (pairs + 2 * j, _mm256_loadu_pd (even + j), _mm256_loadu_pd (odd + j));

    for (; j < count; ++j)
    {
        pairs[2 * j] = even[j];
        pairs[2 * j + 1] = odd[j];
    }
}

// Four frame pairs are a 4 x 4 transpose: rows (evenRe, evenIm, oddRe, oddIm) of pairs j .. j + 3.
POLYRATE_AVX2 void splitFramePairs (const double* frames, double* evenRe, double* evenIm, double* oddRe, double* oddIm,
                                    std::uint32_t count) noexcept
{
    std::uint32_t j = 0;

    for (; j + 4 <= count; j += 4)
    {
        const auto* from = frames + 4 * j;
        const auto r0 = _mm256_loadu_pd (from), r1 = _mm256_loadu_pd (from + 4);
        const auto r2 = _mm256_loadu_pd (from + 8), r3 = _mm256_loadu_pd (from + 12);
        const auto t0 = _mm256_unpacklo_pd (r0, r1), t1 = _mm256_unpackhi_pd (r0, r1); // a0 a1 c0 c1, b0 b1 d0 d1
        const auto t2 = _mm256_unpacklo_pd (r2, r3), t3 = _mm256_unpackhi_pd (r2, r3); // a2 a3 c2 c3, b2 b3 d2 d3
        _mm256_storeu_pd (evenRe + j, _mm256_permute2f128_pd (t0, t2, 0x20));
        _mm256_storeu_pd (evenIm + j, _mm256_permute2f128_pd (t1, t3, 0x20));
        _mm256_storeu_pd (oddRe + j, _mm256_permute2f128_pd (t0, t2, 0x31));
        _mm256_storeu_pd (oddIm + j, _mm256_permute2f128_pd (t1, t3, 0x31));
    }

    if (j < count)
        detail::baselineKernels().splitFramePairs (frames + 4 * j, evenRe + j, evenIm + j, oddRe + j, oddIm + j, count - j);
}

POLYRATE_AVX2 void mergeFramePairs (const double* evenRe, const double* evenIm, const double* oddRe, const double* oddIm,
                                    double* frames, std::uint32_t count) noexcept
{
    std::uint32_t j = 0;

    for (; j + 4 <= count; j += 4)
    {
        const auto a = _mm256_loadu_pd (evenRe + j), b = _mm256_loadu_pd (evenIm + j);
        const auto c = _mm256_loadu_pd (oddRe + j), d = _mm256_loadu_pd (oddIm + j);
        const auto t0 = _mm256_permute2f128_pd (a, c, 0x20), t2 = _mm256_permute2f128_pd (a, c, 0x31); // a0 a1 c0 c1, a2 a3 c2 c3
        const auto t1 = _mm256_permute2f128_pd (b, d, 0x20), t3 = _mm256_permute2f128_pd (b, d, 0x31); // b0 b1 d0 d1, b2 b3 d2 d3
        auto* to = frames + 4 * j;
        _mm256_storeu_pd (to, _mm256_unpacklo_pd (t0, t1));
        _mm256_storeu_pd (to + 4, _mm256_unpackhi_pd (t0, t1));
        _mm256_storeu_pd (to + 8, _mm256_unpacklo_pd (t2, t3));
        _mm256_storeu_pd (to + 12, _mm256_unpackhi_pd (t2, t3));
    }

    if (j < count)
        detail::baselineKernels().mergeFramePairs (evenRe + j, evenIm + j, oddRe + j, oddIm + j, frames + 4 * j, count - j);
}

POLYRATE_AVX2 void fftInverseSecondHalvesToFramePairsAnySize (double* aRe, double* aIm, double* bRe, double* bIm, double* frames,
                                                              std::uint32_t size, const double* twiddleRe,
                                                              const double* twiddleIm) noexcept
{
    if (size == 128)
    {
        fftInverseSecondHalvesToFramePairs128 (aRe, aIm, bRe, bIm, frames, twiddleRe, twiddleIm);
        return;
    }

    const auto half = size / 2;
    fftInverseAnySize (aRe, aIm, size, twiddleRe, twiddleIm);
    fftInverseAnySize (bRe, bIm, size, twiddleRe, twiddleIm);
    mergeFramePairs (aRe + half, aIm + half, bRe + half, bIm + half, frames, half);
}

constexpr KernelSet avx2 { fftForwardAnySize,
                           fftForwardMirroredAnySize,
                           fftInverseAnySize,
                           fftInverseSecondHalvesToFramePairsAnySize,
                           realSpectrum,
                           halfSpectrumOfRealPart,
                           multiplyAccumulateAnySize,
                           mirrorOctaves,
                           multiplyAccumulateOfReal,
                           halfbandUp,
                           halfbandDown,
                           splitPairs,
                           mergePairs,
                           splitFramePairs,
                           mergeFramePairs };
} // namespace

const KernelSet* detail::avx2Kernels() noexcept
{
    // Handing out the address runs none of the vector code, so hasAvx2Kernels can call this before
    // it has checked the processor.
    return &avx2;
}
} // namespace polyrate::fir

#else

namespace polyrate::fir
{
const KernelSet* detail::avx2Kernels() noexcept
{
    // The null makes hasAvx2Kernels return false, so getKernelSet takes the baseline and does not
    // dereference it.
    return nullptr;
}
} // namespace polyrate::fir

#endif
