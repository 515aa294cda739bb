#pragma once

#include <cstdint>
#include <cstring>

// SSE2 is part of every x86-64 target; elsewhere (or when WAVELITH_DOUBLE2_SCALAR is defined, to
// check the fallback) the two lanes are plain doubles. Either way every operation is one IEEE
// operation per lane, so both forms and a one-lane scalar evaluation round alike.
#if ! defined (WAVELITH_DOUBLE2_SCALAR) && (defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2))
 #define WAVELITH_DOUBLE2_SSE2 1
 #include <emmintrin.h>
#else
 #define WAVELITH_DOUBLE2_SSE2 0
#endif

//==============================================================================
/**
    The per-lane outcome of comparing two Double2 values: every bit of a lane set where the
    comparison holds, clear where it does not. Used to choose between values lane by lane without
    branches.
*/
struct LaneMask
{
   #if WAVELITH_DOUBLE2_SSE2
    __m128d bits;
   #else
    std::uint64_t bits[2];
   #endif

    /** True when the mask is set in the given lane (0 or 1). For tests and slow paths. */
    bool isSet (int lane) const noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        return ((_mm_movemask_pd (bits) >> (lane & 1)) & 1) != 0;
       #else
        return bits[lane & 1] != 0;
       #endif
    }

    /** Set where both masks are set. */
    friend LaneMask operator& (LaneMask a, LaneMask b) noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        return { _mm_and_pd (a.bits, b.bits) };
       #else
        return { { a.bits[0] & b.bits[0], a.bits[1] & b.bits[1] } };
       #endif
    }
};

//==============================================================================
/**
    Two doubles processed together: lane 0 carries channel 0 (left or mid), lane 1 channel 1
    (right or side).

    The shaper, the mix and the meters run both channels through one vector operation per
    arithmetic step. The lanes never mix: each lane's result is bit for bit what the same
    operations give on plain doubles, which is what lets the curve be checked against a
    one-lane evaluation.

    A default-constructed Double2 is zero in both lanes.
*/
struct alignas (16) Double2
{
    //==============================================================================
    /** Both lanes 0.0. */
    Double2() noexcept
       #if WAVELITH_DOUBLE2_SSE2
        : v (_mm_setzero_pd())
       #else
        : lanes { 0.0, 0.0 }
       #endif
    {
    }

    /** Lane 0 and lane 1 given separately. */
    Double2 (double lane0, double lane1) noexcept
       #if WAVELITH_DOUBLE2_SSE2
        : v (_mm_set_pd (lane1, lane0))
       #else
        : lanes { lane0, lane1 }
       #endif
    {
    }

    /** The same value in both lanes. */
    explicit Double2 (double bothLanes) noexcept
       #if WAVELITH_DOUBLE2_SSE2
        : v (_mm_set1_pd (bothLanes))
       #else
        : lanes { bothLanes, bothLanes }
       #endif
    {
    }

   #if WAVELITH_DOUBLE2_SSE2
    explicit Double2 (__m128d vector) noexcept : v (vector) {}
   #endif

    //==============================================================================
    /** Reads one frame of two consecutive doubles (channel 0 first); no alignment needed. */
    static Double2 load (const double* frame) noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        return Double2 (_mm_loadu_pd (frame));
       #else
        return { frame[0], frame[1] };
       #endif
    }

    /** Reads lane 0 from one array and lane 1 from another, at the same index. */
    static Double2 load (const double* lane0, const double* lane1) noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        return Double2 (_mm_loadh_pd (_mm_load_sd (lane0), lane1));
       #else
        return { *lane0, *lane1 };
       #endif
    }

    /** Writes the two lanes to two consecutive doubles (lane 0 first); no alignment needed. */
    void store (double* frame) const noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        _mm_storeu_pd (frame, v);
       #else
        frame[0] = lanes[0];
        frame[1] = lanes[1];
       #endif
    }

    /** Writes lane 0 to one place and lane 1 to another. */
    void store (double* lane0, double* lane1) const noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        _mm_store_sd (lane0, v);
        _mm_storeh_pd (lane1, v);
       #else
        *lane0 = lanes[0];
        *lane1 = lanes[1];
       #endif
    }

    /** The value of lane 0 or lane 1. */
    double operator[] (int lane) const noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        return _mm_cvtsd_f64 (lane == 0 ? v : _mm_unpackhi_pd (v, v));
       #else
        return lanes[lane & 1];
       #endif
    }

    //==============================================================================
   #if WAVELITH_DOUBLE2_SSE2
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return Double2 (_mm_add_pd (a.v, b.v)); }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return Double2 (_mm_sub_pd (a.v, b.v)); }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return Double2 (_mm_mul_pd (a.v, b.v)); }
    friend Double2 operator/ (Double2 a, Double2 b) noexcept { return Double2 (_mm_div_pd (a.v, b.v)); }

    friend LaneMask operator< (Double2 a, Double2 b) noexcept { return { _mm_cmplt_pd (a.v, b.v) }; }
    friend LaneMask operator<= (Double2 a, Double2 b) noexcept { return { _mm_cmple_pd (a.v, b.v) }; }
    friend LaneMask operator== (Double2 a, Double2 b) noexcept { return { _mm_cmpeq_pd (a.v, b.v) }; }
    friend LaneMask operator!= (Double2 a, Double2 b) noexcept { return { _mm_cmpneq_pd (a.v, b.v) }; }

    /** Per lane: a when a > b, otherwise b (so b when a is not a number). */
    friend Double2 max (Double2 a, Double2 b) noexcept { return Double2 (_mm_max_pd (a.v, b.v)); }

    /** Per lane: the value with its sign bit cleared. */
    friend Double2 abs (Double2 a) noexcept { return Double2 (_mm_andnot_pd (_mm_set1_pd (-0.0), a.v)); }

    /** Per lane: only the sign bit of the value (+0.0 or -0.0). */
    friend Double2 signOf (Double2 a) noexcept { return Double2 (_mm_and_pd (_mm_set1_pd (-0.0), a.v)); }

    /** Per lane: the bitwise exclusive or of the two values. */
    friend Double2 operator^ (Double2 a, Double2 b) noexcept { return Double2 (_mm_xor_pd (a.v, b.v)); }

    /** Per lane: the value where the mask is set, +0.0 elsewhere. */
    friend Double2 operator& (Double2 a, LaneMask mask) noexcept { return Double2 (_mm_and_pd (a.v, mask.bits)); }

    /** Per lane: ifSet where the mask is set, ifClear elsewhere. */
    friend Double2 select (LaneMask mask, Double2 ifSet, Double2 ifClear) noexcept
    {
        return Double2 (_mm_or_pd (_mm_and_pd (mask.bits, ifSet.v), _mm_andnot_pd (mask.bits, ifClear.v)));
    }

    __m128d v;
   #else
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { a.lanes[0] + b.lanes[0], a.lanes[1] + b.lanes[1] }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { a.lanes[0] - b.lanes[0], a.lanes[1] - b.lanes[1] }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { a.lanes[0] * b.lanes[0], a.lanes[1] * b.lanes[1] }; }
    friend Double2 operator/ (Double2 a, Double2 b) noexcept { return { a.lanes[0] / b.lanes[0], a.lanes[1] / b.lanes[1] }; }

    friend LaneMask operator< (Double2 a, Double2 b) noexcept { return maskOf (a.lanes[0] < b.lanes[0], a.lanes[1] < b.lanes[1]); }
    friend LaneMask operator<= (Double2 a, Double2 b) noexcept { return maskOf (a.lanes[0] <= b.lanes[0], a.lanes[1] <= b.lanes[1]); }
    friend LaneMask operator== (Double2 a, Double2 b) noexcept { return maskOf (a.lanes[0] == b.lanes[0], a.lanes[1] == b.lanes[1]); }
    friend LaneMask operator!= (Double2 a, Double2 b) noexcept { return maskOf (a.lanes[0] != b.lanes[0], a.lanes[1] != b.lanes[1]); }

    /** Per lane: a when a > b, otherwise b (so b when a is not a number). */
    friend Double2 max (Double2 a, Double2 b) noexcept
    {
        return { a.lanes[0] > b.lanes[0] ? a.lanes[0] : b.lanes[0], a.lanes[1] > b.lanes[1] ? a.lanes[1] : b.lanes[1] };
    }

    /** Per lane: the value with its sign bit cleared. */
    friend Double2 abs (Double2 a) noexcept { return fromBits (a.bits (0) & ~signBit, a.bits (1) & ~signBit); }

    /** Per lane: only the sign bit of the value (+0.0 or -0.0). */
    friend Double2 signOf (Double2 a) noexcept { return fromBits (a.bits (0) & signBit, a.bits (1) & signBit); }

    /** Per lane: the bitwise exclusive or of the two values. */
    friend Double2 operator^ (Double2 a, Double2 b) noexcept { return fromBits (a.bits (0) ^ b.bits (0), a.bits (1) ^ b.bits (1)); }

    /** Per lane: the value where the mask is set, +0.0 elsewhere. */
    friend Double2 operator& (Double2 a, LaneMask mask) noexcept
    {
        return fromBits (a.bits (0) & mask.bits[0], a.bits (1) & mask.bits[1]);
    }

    /** Per lane: ifSet where the mask is set, ifClear elsewhere. */
    friend Double2 select (LaneMask mask, Double2 ifSet, Double2 ifClear) noexcept
    {
        return fromBits ((mask.bits[0] & ifSet.bits (0)) | (~mask.bits[0] & ifClear.bits (0)),
                         (mask.bits[1] & ifSet.bits (1)) | (~mask.bits[1] & ifClear.bits (1)));
    }

    double lanes[2];

private:
    static constexpr std::uint64_t signBit = std::uint64_t { 1 } << 63;

    static LaneMask maskOf (bool lane0, bool lane1) noexcept
    {
        return { { lane0 ? ~std::uint64_t {} : 0, lane1 ? ~std::uint64_t {} : 0 } };
    }

    std::uint64_t bits (int lane) const noexcept
    {
        std::uint64_t result;
        std::memcpy (&result, &lanes[lane], sizeof (result));
        return result;
    }

    static Double2 fromBits (std::uint64_t lane0, std::uint64_t lane1) noexcept
    {
        Double2 result;
        std::memcpy (&result.lanes[0], &lane0, sizeof (lane0));
        std::memcpy (&result.lanes[1], &lane1, sizeof (lane1));
        return result;
    }
   #endif
};
