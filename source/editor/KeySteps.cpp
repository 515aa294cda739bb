/*
 * Derives three key steps from a range: about a hundredth of its span, a tenth of that and ten
 * times that, each fitted to the interval.
 */
#include "editor/KeySteps.h"

#include <cmath>

namespace wavelith
{
namespace
{
// 1, 2 or 5 times the power of ten nearest to `value` (which is positive).
double roundToNiceStep (double value)
{
    const auto power = std::pow (10.0, std::floor (std::log10 (value)));
    const auto mantissa = value / power;
    // For 0.24 the power is 0.1 and the mantissa 2.4, giving 0.2.
    return power * (mantissa < 1.5 ? 1.0 : mantissa < 3.5 ? 2.0 : mantissa < 7.5 ? 5.0 : 10.0);
}

double atLeastOneInterval (double step, double interval)
{
    if (interval <= 0.0)
        return step;

    // Rounding alone could give zero: a step of 0.1 with interval 1 becomes 1.
    return juce::jmax (interval, interval * std::round (step / interval));
}
} // namespace

KeySteps KeySteps::forRange (double start, double end, double interval)
{
    const auto span = end - start;

    // Written as a negation so that a NaN span is caught too, before it reaches the logarithm.
    if (! (span > 0.0) || ! std::isfinite (span))
        return { juce::jmax (interval, 0.0), juce::jmax (interval, 0.0), juce::jmax (interval, 0.0) };

    const auto step = atLeastOneInterval (roundToNiceStep (span / 100.0), interval);
    return { step, atLeastOneInterval (step / 10.0, interval), atLeastOneInterval (step * 10.0, interval) };
}

} // namespace wavelith
