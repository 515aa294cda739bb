#pragma once

#include "dsp/GainRamp.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace wavelith
{
//==============================================================================
/**
    Where the shaper's input has been since the editor last looked: per channel (left/right, or
    mid/side while "Mid-Side" is on) the lowest and highest value after the input gain.

    The audio thread widens the span once per block with two numbers per channel, measured by
    the input gain's ramp as it writes the samples; the editor takes the span at its own rate
    and a new one begins, so no block between two looks is missed. Both sides only touch
    atomics: no lock, no allocation, no wait beyond a compare-and-swap retried when the editor
    took the span in the same instant.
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

    /** Audio thread: widens both channels' spans with what the input gain's ramp measured. */
    void widen (const LaneSpan& measured) noexcept
    {
        for (int channel = 0; channel < 2; ++channel)
            widen (channel, measured.low[channel], measured.high[channel]);
    }

    /** Message thread: the span since the last take, after which a new, empty one begins. */
    Range take (int channel) noexcept
    {
        auto& span = spans[channel & 1];
        const Range empty;
        return { span.low.exchange (empty.low), span.high.exchange (empty.high) };
    }

private:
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
