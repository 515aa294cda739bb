#pragma once

#include "dsp/Double2.h"

// WAVELITH_NO_AVX2_KERNELS leaves the AVX2 form out, to check the baseline kernels on a machine
// that has AVX2.
#if WAVELITH_DOUBLE2_SSE2 && defined (__GNUC__) && (defined (__x86_64__) || defined (__i386__)) && ! defined (WAVELITH_NO_AVX2_KERNELS)
 #include <immintrin.h>
 #define WAVELITH_HAS_TWO_FRAMES_AVX2 1
 #define WAVELITH_AVX2 __attribute__ ((target ("avx2")))
#else
 #define WAVELITH_HAS_TWO_FRAMES_AVX2 0
#endif

namespace wavelith
{
//==============================================================================
/**
    Two consecutive frames of Double2 handled as one value: the shaper's block loop evaluates the
    curve for a pair of frames at a time, so that the processor has two independent chains of
    work in flight.

    Every operation is the Double2 operation on each frame, so the results are those of two
    separate Double2 evaluations, bit for bit. This form works everywhere; TwoFramesAvx2 is the
    same in one 256-bit register.
*/
struct TwoFrames
{
    /** The per-lane outcome of a comparison, for both frames. */
    struct Mask
    {
        LaneMask first, second;

        friend Mask operator& (Mask a, Mask b) noexcept { return { a.first & b.first, a.second & b.second }; }
        friend Mask andNot (Mask a, Mask b) noexcept { return { andNot (a.first, b.first), andNot (a.second, b.second) }; }
    };

    /** Per lane of both frames, how many comparisons held there. */
    struct Count
    {
        LaneCount first, second;

        friend Count operator+ (Count count, Mask mask) noexcept { return { count.first + mask.first, count.second + mask.second }; }

        /** The first frame's two counts, then the second frame's. */
        void store (std::int64_t* lanes) const noexcept
        {
            first.store (lanes);
            second.store (lanes + 2);
        }
    };

    static constexpr int numFrames = 2;

    Double2 first, second;

    TwoFrames() noexcept = default;
    TwoFrames (Double2 firstFrame, Double2 secondFrame) noexcept : first (firstFrame), second (secondFrame) {}
    explicit TwoFrames (double allLanes) noexcept : first (allLanes), second (allLanes) {}

    Double2 frame (int index) const noexcept { return index == 0 ? first : second; }

    /** Reads two frames from four consecutive doubles; no alignment needed. */
    static TwoFrames load (const double* frames) noexcept { return { Double2::load (frames), Double2::load (frames + 2) }; }

    /** Writes both frames to four consecutive doubles; no alignment needed. */
    void store (double* frames) const noexcept
    {
        first.store (frames);
        second.store (frames + 2);
    }

    friend TwoFrames operator+ (TwoFrames a, TwoFrames b) noexcept { return { a.first + b.first, a.second + b.second }; }
    friend TwoFrames operator- (TwoFrames a, TwoFrames b) noexcept { return { a.first - b.first, a.second - b.second }; }
    friend TwoFrames operator* (TwoFrames a, TwoFrames b) noexcept { return { a.first * b.first, a.second * b.second }; }
    friend TwoFrames operator/ (TwoFrames a, TwoFrames b) noexcept { return { a.first / b.first, a.second / b.second }; }
    friend TwoFrames max (TwoFrames a, TwoFrames b) noexcept { return { max (a.first, b.first), max (a.second, b.second) }; }
    friend TwoFrames operator& (TwoFrames a, TwoFrames b) noexcept { return { a.first & b.first, a.second & b.second }; }
    friend TwoFrames operator^ (TwoFrames a, TwoFrames b) noexcept { return { a.first ^ b.first, a.second ^ b.second }; }
    friend TwoFrames firstLanes (TwoFrames a, TwoFrames b) noexcept { return { firstLanes (a.first, b.first), firstLanes (a.second, b.second) }; }
    friend TwoFrames secondLanes (TwoFrames a, TwoFrames b) noexcept { return { secondLanes (a.first, b.first), secondLanes (a.second, b.second) }; }

    friend Mask operator< (TwoFrames a, TwoFrames b) noexcept { return { a.first < b.first, a.second < b.second }; }
    friend Mask operator> (TwoFrames a, TwoFrames b) noexcept { return { a.first > b.first, a.second > b.second }; }
    friend Mask operator== (TwoFrames a, TwoFrames b) noexcept { return { a.first == b.first, a.second == b.second }; }

    friend TwoFrames select (Mask mask, TwoFrames ifSet, TwoFrames ifClear) noexcept
    {
        return { select (mask.first, ifSet.first, ifClear.first), select (mask.second, ifSet.second, ifClear.second) };
    }
};

//==============================================================================
// With GCC or Clang on x86, the same in a 256-bit register for kernels compiled for AVX2. Its
// operations carry that target, so they only exist inside such kernels.
#if WAVELITH_HAS_TWO_FRAMES_AVX2

/** TwoFrames in one AVX2 register: lanes 0 and 1 are the first frame, lanes 2 and 3 the second. */
struct TwoFramesAvx2
{
    struct Mask
    {
        __m256d bits;

        WAVELITH_AVX2 friend Mask operator& (Mask a, Mask b) noexcept { return { _mm256_and_pd (a.bits, b.bits) }; }
        WAVELITH_AVX2 friend Mask andNot (Mask a, Mask b) noexcept { return { _mm256_andnot_pd (a.bits, b.bits) }; }
    };

    struct Count
    {
        __m256i counts;

        WAVELITH_AVX2 Count() noexcept : counts (_mm256_setzero_si256()) {}
        WAVELITH_AVX2 explicit Count (__m256i c) noexcept : counts (c) {}

        // A set lane is all ones, which is -1 as an integer.
        WAVELITH_AVX2 friend Count operator+ (Count count, Mask mask) noexcept
        {
            return Count (_mm256_sub_epi64 (count.counts, _mm256_castpd_si256 (mask.bits)));
        }

        WAVELITH_AVX2 void store (std::int64_t* lanes) const noexcept
        {
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (lanes), counts);
        }
    };

    static constexpr int numFrames = 2;

    __m256d v;

    WAVELITH_AVX2 TwoFramesAvx2() noexcept : v (_mm256_setzero_pd()) {}
    WAVELITH_AVX2 explicit TwoFramesAvx2 (__m256d vector) noexcept : v (vector) {}
    WAVELITH_AVX2 TwoFramesAvx2 (Double2 firstFrame, Double2 secondFrame) noexcept : v (_mm256_set_m128d (secondFrame.v, firstFrame.v)) {}
    WAVELITH_AVX2 explicit TwoFramesAvx2 (double allLanes) noexcept : v (_mm256_set1_pd (allLanes)) {}

    WAVELITH_AVX2 Double2 frame (int index) const noexcept
    {
        return Double2 (index == 0 ? _mm256_castpd256_pd128 (v) : _mm256_extractf128_pd (v, 1));
    }

    WAVELITH_AVX2 static TwoFramesAvx2 load (const double* frames) noexcept { return TwoFramesAvx2 (_mm256_loadu_pd (frames)); }
    WAVELITH_AVX2 void store (double* frames) const noexcept { _mm256_storeu_pd (frames, v); }

    WAVELITH_AVX2 friend TwoFramesAvx2 operator+ (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return TwoFramesAvx2 (_mm256_add_pd (a.v, b.v)); }
    WAVELITH_AVX2 friend TwoFramesAvx2 operator- (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return TwoFramesAvx2 (_mm256_sub_pd (a.v, b.v)); }
    WAVELITH_AVX2 friend TwoFramesAvx2 operator* (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return TwoFramesAvx2 (_mm256_mul_pd (a.v, b.v)); }
    WAVELITH_AVX2 friend TwoFramesAvx2 operator/ (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return TwoFramesAvx2 (_mm256_div_pd (a.v, b.v)); }
    WAVELITH_AVX2 friend TwoFramesAvx2 max (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return TwoFramesAvx2 (_mm256_max_pd (a.v, b.v)); }
    WAVELITH_AVX2 friend TwoFramesAvx2 operator& (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return TwoFramesAvx2 (_mm256_and_pd (a.v, b.v)); }
    WAVELITH_AVX2 friend TwoFramesAvx2 operator^ (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return TwoFramesAvx2 (_mm256_xor_pd (a.v, b.v)); }
    WAVELITH_AVX2 friend TwoFramesAvx2 firstLanes (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return TwoFramesAvx2 (_mm256_unpacklo_pd (a.v, b.v)); }
    WAVELITH_AVX2 friend TwoFramesAvx2 secondLanes (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return TwoFramesAvx2 (_mm256_unpackhi_pd (a.v, b.v)); }

    // The ordered predicates, as the SSE2 comparisons of Double2: false where a lane is NaN.
    WAVELITH_AVX2 friend Mask operator< (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_LT_OQ) }; }
    WAVELITH_AVX2 friend Mask operator> (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_GT_OQ) }; }
    WAVELITH_AVX2 friend Mask operator== (TwoFramesAvx2 a, TwoFramesAvx2 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_EQ_OQ) }; }

    WAVELITH_AVX2 friend TwoFramesAvx2 select (Mask mask, TwoFramesAvx2 ifSet, TwoFramesAvx2 ifClear) noexcept
    {
        return TwoFramesAvx2 (_mm256_blendv_pd (ifClear.v, ifSet.v, mask.bits));
    }
};
#endif

} // namespace wavelith
