#include "dsp/DcFilter.h"

#include "dsp/SmoothingCoefficients.h"

#include <cmath>

namespace wavelith
{
void DcFilter::process (double* frames, std::uint32_t numFrames, bool enabled, double sampleRate, double glideAlpha) noexcept
{
    target = enabled ? 1.0 : 0.0;

    if (! isActive())
        return;

    const auto pole = sampleRate > 0.0 ? std::exp (-6.283185307179586 * cutoffHz / sampleRate) : 0.0;
    const Double2 r (pole), alpha (glideAlpha), goal (target);
    auto x1 = lastInput, y1 = lastOutput;
    Double2 mix (amount);

    for (std::uint32_t k = 0; k < numFrames; ++k)
    {
        const auto x = Double2::load (frames + 2 * k);
        const auto y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        mix = onePoleStep (mix, goal, alpha);
        (x + mix * (y - x)).store (frames + 2 * k);
    }

    amount = mix[0];

    // The glide only comes close to its end; a millionth of the way is the end.
    if (std::abs (amount - target) < 1.0e-6)
        amount = target;

    // The filter's own tails decay toward zero forever: flush them before they turn denormal,
    // whatever the caller's floating-point mode.
    const auto flush = [] (Double2 v)
    {
        const auto small = [] (double d) { return std::abs (d) < 1.0e-30 ? 0.0 : d; };
        return Double2 (small (v[0]), small (v[1]));
    };

    lastInput = flush (x1);
    lastOutput = flush (y1);

    if (! isActive())
        reset (false);
}

void DcFilter::reset (bool enabled) noexcept
{
    lastInput = lastOutput = Double2();
    amount = target = enabled ? 1.0 : 0.0;
}

} // namespace wavelith
