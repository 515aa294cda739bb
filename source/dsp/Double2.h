#pragma once

#include <cstdint>
#include <cstring>

// SSE2 is part of every x86-64 target; elsewhere (or when WAVELITH_DOUBLE2_SCALAR is defined, to
// check the fallback) the two lanes are plain doubles. Either way every operation is one IEEE
// operation per lane, so both forms and a one-lane scalar evaluation round alike.
#if ! defined (WAVELITH_DOUBLE2_SCALAR) && (defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2))
 #include <emmintrin.h>
 #define WAVELITH_DOUBLE2_SSE2 1
#else
 #define WAVELITH_DOUBLE2_SSE2 0
#endif

namespace wavelith
{
//==============================================================================
/**
    The per-lane outcome of comparing two Double2 values (in the SSE2 form every bit of a lane
    set where the comparison holds, clear where it does not). Used to choose between values lane
    by lane without branches.
*/
struct LaneMask
{
   #if WAVELITH_DOUBLE2_SSE2
    __m128d bits;
   #else
    bool isSet[2];
   #endif

    /** Set where both masks are set. */
    friend LaneMask operator& (LaneMask a, LaneMask b) noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        return { _mm_and_pd (a.bits, b.bits) };
       #else
        return { { a.isSet[0] && b.isSet[0], a.isSet[1] && b.isSet[1] } };
       #endif
    }

    /** Set where b is set and a is not. */
    friend LaneMask andNot (LaneMask a, LaneMask b) noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        return { _mm_andnot_pd (a.bits, b.bits) };
       #else
        return { { ! a.isSet[0] && b.isSet[0], ! a.isSet[1] && b.isSet[1] } };
       #endif
    }
};

//==============================================================================
/**
    Per lane, how many of a series of comparisons held there: the rank of a value among sorted
    thresholds, ready to index a table with.
*/
struct LaneCount
{
   #if WAVELITH_DOUBLE2_SSE2
    __m128i counts = _mm_setzero_si128();
   #else
    std::int64_t counts[2] {};
   #endif

    /** One more in the lanes where the mask is set. */
    friend LaneCount operator+ (LaneCount count, LaneMask mask) noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        // A set lane is all ones, which is -1 as an integer.
        return { _mm_sub_epi64 (count.counts, _mm_castpd_si128 (mask.bits)) };
       #else
        return { { count.counts[0] + (mask.isSet[0] ? 1 : 0), count.counts[1] + (mask.isSet[1] ? 1 : 0) } };
       #endif
    }

    /** Writes the counts of lane 0 and lane 1 to two consecutive integers. */
    void store (std::int64_t* lanes) const noexcept
    {
       #if WAVELITH_DOUBLE2_SSE2
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (lanes), counts);
       #else
        lanes[0] = counts[0];
        lanes[1] = counts[1];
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
    /** The outcome of a comparison, and a count of such outcomes, lane by lane. */
    using Mask = LaneMask;
    using Count = LaneCount;

    /** The frames one value holds (the two-frame types hold two). */
    static constexpr int numFrames = 1;

    //==============================================================================
    /** Both lanes 0.0. */
    Double2() noexcept : Double2 (0.0, 0.0) {}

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
    explicit Double2 (double bothLanes) noexcept : Double2 (bothLanes, bothLanes) {}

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
    // Arithmetic, comparisons and bit operations, lane by lane.

   #if WAVELITH_DOUBLE2_SSE2
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return Double2 (_mm_add_pd (a.v, b.v)); }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return Double2 (_mm_sub_pd (a.v, b.v)); }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return Double2 (_mm_mul_pd (a.v, b.v)); }
    friend Double2 operator/ (Double2 a, Double2 b) noexcept { return Double2 (_mm_div_pd (a.v, b.v)); }

    /** Per lane: a when a > b, otherwise b (so b when a is not a number). */
    friend Double2 max (Double2 a, Double2 b) noexcept { return Double2 (_mm_max_pd (a.v, b.v)); }

    /** Per lane: a when a < b, otherwise b (so b when a is not a number). */
    friend Double2 min (Double2 a, Double2 b) noexcept { return Double2 (_mm_min_pd (a.v, b.v)); }

    /** Per lane: the bitwise and of the two values. */
    friend Double2 operator& (Double2 a, Double2 b) noexcept { return Double2 (_mm_and_pd (a.v, b.v)); }

    /** Per lane: the bitwise exclusive or of the two values. */
    friend Double2 operator^ (Double2 a, Double2 b) noexcept { return Double2 (_mm_xor_pd (a.v, b.v)); }

    /** Lane 0 of the first value with lane 1 of the second. */
    friend Double2 combineLanes (Double2 lane0From, Double2 lane1From) noexcept
    {
        return Double2 (_mm_move_sd (lane1From.v, lane0From.v));
    }

    /** Lane 0 of a, then lane 0 of b. */
    friend Double2 firstLanes (Double2 a, Double2 b) noexcept { return Double2 (_mm_unpacklo_pd (a.v, b.v)); }

    /** Lane 1 of a, then lane 1 of b. */
    friend Double2 secondLanes (Double2 a, Double2 b) noexcept { return Double2 (_mm_unpackhi_pd (a.v, b.v)); }

    // As on plain doubles: <, >, <= and == are false in a lane holding a NaN, != is true there.
    friend LaneMask operator< (Double2 a, Double2 b) noexcept { return { _mm_cmplt_pd (a.v, b.v) }; }
    friend LaneMask operator> (Double2 a, Double2 b) noexcept { return { _mm_cmpgt_pd (a.v, b.v) }; }
    friend LaneMask operator<= (Double2 a, Double2 b) noexcept { return { _mm_cmple_pd (a.v, b.v) }; }
    friend LaneMask operator== (Double2 a, Double2 b) noexcept { return { _mm_cmpeq_pd (a.v, b.v) }; }
    friend LaneMask operator!= (Double2 a, Double2 b) noexcept { return { _mm_cmpneq_pd (a.v, b.v) }; }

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

    /** Per lane: a when a > b, otherwise b (so b when a is not a number). */
    friend Double2 max (Double2 a, Double2 b) noexcept
    {
        return { a.lanes[0] > b.lanes[0] ? a.lanes[0] : b.lanes[0], a.lanes[1] > b.lanes[1] ? a.lanes[1] : b.lanes[1] };
    }

    /** Per lane: a when a < b, otherwise b (so b when a is not a number). */
    friend Double2 min (Double2 a, Double2 b) noexcept
    {
        return { a.lanes[0] < b.lanes[0] ? a.lanes[0] : b.lanes[0], a.lanes[1] < b.lanes[1] ? a.lanes[1] : b.lanes[1] };
    }

    /** Per lane: the bitwise and of the two values. */
    friend Double2 operator& (Double2 a, Double2 b) noexcept { return fromBits (a.bits (0) & b.bits (0), a.bits (1) & b.bits (1)); }

    /** Per lane: the bitwise exclusive or of the two values. */
    friend Double2 operator^ (Double2 a, Double2 b) noexcept { return fromBits (a.bits (0) ^ b.bits (0), a.bits (1) ^ b.bits (1)); }

    /** Lane 0 of the first value with lane 1 of the second. */
    friend Double2 combineLanes (Double2 lane0From, Double2 lane1From) noexcept
    {
        return { lane0From.lanes[0], lane1From.lanes[1] };
    }

    /** Lane 0 of a, then lane 0 of b. */
    friend Double2 firstLanes (Double2 a, Double2 b) noexcept { return { a.lanes[0], b.lanes[0] }; }

    /** Lane 1 of a, then lane 1 of b. */
    friend Double2 secondLanes (Double2 a, Double2 b) noexcept { return { a.lanes[1], b.lanes[1] }; }

    friend LaneMask operator< (Double2 a, Double2 b) noexcept { return { { a.lanes[0] < b.lanes[0], a.lanes[1] < b.lanes[1] } }; }
    friend LaneMask operator> (Double2 a, Double2 b) noexcept { return { { a.lanes[0] > b.lanes[0], a.lanes[1] > b.lanes[1] } }; }
    friend LaneMask operator<= (Double2 a, Double2 b) noexcept { return { { a.lanes[0] <= b.lanes[0], a.lanes[1] <= b.lanes[1] } }; }
    friend LaneMask operator== (Double2 a, Double2 b) noexcept { return { { a.lanes[0] == b.lanes[0], a.lanes[1] == b.lanes[1] } }; }
    friend LaneMask operator!= (Double2 a, Double2 b) noexcept { return { { a.lanes[0] != b.lanes[0], a.lanes[1] != b.lanes[1] } }; }

    /** Per lane: the value where the mask is set, +0.0 elsewhere. */
    friend Double2 operator& (Double2 a, LaneMask mask) noexcept
    {
        return { mask.isSet[0] ? a.lanes[0] : 0.0, mask.isSet[1] ? a.lanes[1] : 0.0 };
    }

    /** Per lane: ifSet where the mask is set, ifClear elsewhere. */
    friend Double2 select (LaneMask mask, Double2 ifSet, Double2 ifClear) noexcept
    {
        return { mask.isSet[0] ? ifSet.lanes[0] : ifClear.lanes[0], mask.isSet[1] ? ifSet.lanes[1] : ifClear.lanes[1] };
    }

    double lanes[2];

private:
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

} // namespace wavelith
