/*
 * Both rampGain overloads run the same loop, whose template flag settles at compile time whether
 * the written samples are also measured. The loop works on local copies of gain and span and
 * stores them back after the last sample, so the next block continues the glide where this one
 * stopped.
 */
#include "dsp/GainRamp.h"

#include "dsp/SmoothingCoefficients.h"

namespace wavelith
{
namespace
{
template <bool measureSpan>
void ramp (double* channel0, double* channel1, std::uint32_t numSamples,
           Double2& state, Double2 target, double alpha, LaneSpan& span) noexcept
{
    if (channel0 == nullptr || channel1 == nullptr)
        return;

    const Double2 coefficient (alpha);
    auto gain = state;
    auto low = span.low, high = span.high;

    for (std::uint32_t i = 0; i < numSamples; ++i)
    {
        // With alpha 0.5, a glide from 0 toward 1 scales the samples by 0.5, 0.75, 0.875.
        gain = onePoleStep (gain, target, coefficient);
        const auto scaled = gain * Double2::load (channel0 + i, channel1 + i);
        scaled.store (channel0 + i, channel1 + i);

        if constexpr (measureSpan)
        {
            // The sample first: min and max give their second operand where the first is NaN.
            low = min (scaled, low);
            high = max (scaled, high);
        }
    }

    state = gain;
    span = { low, high };
}
} // namespace

void rampGain (double* channel0, double* channel1, std::uint32_t numSamples,
               Double2& state, Double2 target, double alpha) noexcept
{
    // Only satisfies the shared signature: without measuring, it comes back still empty.
    LaneSpan unused;
    ramp<false> (channel0, channel1, numSamples, state, target, alpha, unused);
}

void rampGain (double* channel0, double* channel1, std::uint32_t numSamples,
               Double2& state, Double2 target, double alpha, LaneSpan& span) noexcept
{
    ramp<true> (channel0, channel1, numSamples, state, target, alpha, span);
}

} // namespace wavelith
