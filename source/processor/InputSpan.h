#pragma once

#include "dsp/Double2.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

namespace wavelith
{
//==============================================================================
/**
    Where the shaper's input has been since the editor last looked: per channel (left/right, or
    mid/side while "Mid-Side" is on) the lowest and highest value after the input gain.

    The audio thread widens the span once per block with two numbers per channel; the editor
    takes the span at its own rate and a new one begins, so no block between two looks is
    missed. Both sides only touch atomics: no lock, no allocation, no wait beyond a compare-and-
    swap retried when the editor took the span in the same instant.
*/
class InputSpan
{
public:
    /** A span of input values; empty (low > high) when no block came since the last take. */
    struct Range
    {
        float low = std::numeric_limits<float>::infinity();
        float high = -std::numeric_limits<float>::infinity();

        /** True when no audio arrived. */
        bool isEmpty() const noexcept { return ! (low <= high); }
    };

    /** Audio thread: widens the span of the given channel to take in a block's range of values
        (non-finite values are ignored). */
    void widen (int channel, double blockLow, double blockHigh) noexcept
    {
        auto& span = spans[channel & 1];
        lower (span.low, (float) blockLow);
        raise (span.high, (float) blockHigh);
    }

    /** Audio thread: the lowest and highest value of n samples, then widen() with them. */
    void measure (int channel, const double* samples, std::uint32_t n) noexcept
    {
        // Independent lanes: a single running minimum would wait on itself at every sample,
        // several times the cost of this whole pass.
        double blockLow = infinity, blockHigh = -infinity;
        std::uint32_t i = 0;

       #if WAVELITH_DOUBLE2_SSE2
        __m128d low[4], high[4];

        for (int k = 0; k < 4; ++k)
        {
            low[k] = _mm_set1_pd (infinity);
            high[k] = _mm_set1_pd (-infinity);
        }

        for (; i + 8 <= n; i += 8)
        {
            for (int k = 0; k < 4; ++k)
            {
                const auto x = _mm_loadu_pd (samples + i + 2 * k);
                low[k] = _mm_min_pd (low[k], x);
                high[k] = _mm_max_pd (high[k], x);
            }
        }

        const auto lows = _mm_min_pd (_mm_min_pd (low[0], low[1]), _mm_min_pd (low[2], low[3]));
        const auto highs = _mm_max_pd (_mm_max_pd (high[0], high[1]), _mm_max_pd (high[2], high[3]));
        blockLow = std::min (_mm_cvtsd_f64 (lows), _mm_cvtsd_f64 (_mm_unpackhi_pd (lows, lows)));
        blockHigh = std::max (_mm_cvtsd_f64 (highs), _mm_cvtsd_f64 (_mm_unpackhi_pd (highs, highs)));
       #endif

        for (; i < n; ++i)
        {
            blockLow = samples[i] < blockLow ? samples[i] : blockLow;
            blockHigh = samples[i] > blockHigh ? samples[i] : blockHigh;
        }

        widen (channel, blockLow, blockHigh);
    }

    /** Message thread: the span since the last take, after which a new, empty one begins. */
    Range take (int channel) noexcept
    {
        auto& span = spans[channel & 1];
        const Range empty;
        return { span.low.exchange (empty.low), span.high.exchange (empty.high) };
    }

private:
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    struct AtomicRange
    {
        std::atomic<float> low { std::numeric_limits<float>::infinity() };
        std::atomic<float> high { -std::numeric_limits<float>::infinity() };
    };

    static void lower (std::atomic<float>& value, float candidate) noexcept
    {
        auto current = value.load (std::memory_order_relaxed);

        while (candidate < current && ! value.compare_exchange_weak (current, candidate, std::memory_order_relaxed))
        {
        }
    }

    static void raise (std::atomic<float>& value, float candidate) noexcept
    {
        auto current = value.load (std::memory_order_relaxed);

        while (candidate > current && ! value.compare_exchange_weak (current, candidate, std::memory_order_relaxed))
        {
        }
    }

    AtomicRange spans[2];

    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread must never wait");
};

} // namespace wavelith
