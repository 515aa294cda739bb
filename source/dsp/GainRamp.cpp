#include "dsp/GainRamp.h"

#include "dsp/SmoothingCoefficients.h"

namespace wavelith
{
void rampGain (double* channel0, double* channel1, std::uint32_t numSamples,
               Double2& state, Double2 target, double alpha) noexcept
{
    if (channel0 == nullptr || channel1 == nullptr)
        return;

    const Double2 coefficient (alpha);
    auto gain = state;

    for (std::uint32_t i = 0; i < numSamples; ++i)
    {
        gain = onePoleStep (gain, target, coefficient);
        (gain * Double2::load (channel0 + i, channel1 + i)).store (channel0 + i, channel1 + i);
    }

    state = gain;
}

} // namespace wavelith
