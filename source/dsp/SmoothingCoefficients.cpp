#include "dsp/SmoothingCoefficients.h"

#include <cmath>

namespace wavelith
{
namespace
{
constexpr double minusTwoPi = -6.283185307179586;

// A negative time or rate would give alpha > 1, a smoother that runs away from its target, and
// a NaN would stick in the state for good: both count as "no smoothing".
bool canSmooth (double sampleRate, double smoothingTimeSeconds) noexcept
{
    return sampleRate > 0.0 && smoothingTimeSeconds > 0.0;
}
} // namespace

double gainAlpha (double sampleRate, double smoothingTimeSeconds) noexcept
{
    if (! canSmooth (sampleRate, smoothingTimeSeconds))
        return 0.0;

    return std::exp ((1.0 / sampleRate) * minusTwoPi / smoothingTimeSeconds);
}

double knotAlpha (double sampleRate, double smoothingTimeSeconds, int oversamplingOrder) noexcept
{
    if (! canSmooth (sampleRate, smoothingTimeSeconds))
        return 0.0;

    const auto factor = std::ldexp (1.0, oversamplingOrder);
    return std::exp (((1.0 / sampleRate) / factor) * minusTwoPi / smoothingTimeSeconds);
}

double meterAlpha (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return 0.0;

    return std::exp ((1.0 / sampleRate) * minusTwoPi * 10.0);
}

} // namespace wavelith
