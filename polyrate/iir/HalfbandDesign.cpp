#include "polyrate/iir/HalfbandDesign.h"

#include <cmath>
#include <limits>

namespace polyrate
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The series of the elliptic functions stop after their first term of at most this magnitude.
constexpr double seriesTolerance = 1e-100;

/** The selectivity k and the nome q of an elliptic half-band prototype with this transition. */
struct Prototype
{
    double k;
    double q;
};

Prototype computePrototype (double transition)
{
    const auto root = std::tan ((1.0 - 2.0 * transition) * pi / 4.0);
    const auto k = root * root;
    const auto r = std::pow (1.0 - k * k, 0.25);
    const auto e = 0.5 * (1.0 - r) / (1.0 + r);
    const auto e2 = e * e;
    const auto e4 = e2 * e2;
    return { k, e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4))) };
}

/** The odd filter order that reaches the attenuation with this nome. */
int computeOrder (double attenuation, double q)
{
    const auto p = std::pow (10.0, -attenuation / 10.0);
    const auto a = p / (1.0 - p);
    auto order = std::ceil (std::log (a * a / 16.0) / std::log (q));

    // Out-of-range inputs (no attenuation, NaN, an attenuation beyond double range) must not reach
    // the conversion to int undefined: they get the smallest order or the largest one.
    if (! (order >= 1.0))
        order = 1.0;
    else if (order > (double) std::numeric_limits<int>::max())
        order = (double) std::numeric_limits<int>::max();

    auto result = (int) order;

    if ((result & 1) == 0)
        ++result;

    return result == 1 ? 3 : result;
}

/** q^n by repeated squaring: exact integer powers, without pow()'s logarithm. */
double integerPower (double q, long long n)
{
    auto result = 1.0;

    for (auto square = q; n > 0; n >>= 1, square *= square)
        if ((n & 1) != 0)
            result *= square;

    return result;
}

double computeCoefficient (const Prototype& prototype, int order, int index)
{
    const auto q = prototype.q;
    const auto c = (double) (index + 1);
    const auto n = (double) order;

    // Written as "continue while greater" so that a NaN term stops the series as well.
    auto numerator = 0.0;
    auto term = 0.0;

    for (long long j = 0;; ++j)
    {
        term = ((j & 1) != 0 ? -1.0 : 1.0) * integerPower (q, j * (j + 1))
             * std::sin ((double) (2 * j + 1) * c * pi / n);
        numerator += term;

        if (! (std::abs (term) > seriesTolerance))
            break;
    }

    auto denominator = 0.5;

    for (long long j = 1;; ++j)
    {
        term = ((j & 1) != 0 ? -1.0 : 1.0) * integerPower (q, j * j) * std::cos ((double) (2 * j) * c * pi / n);
        denominator += term;

        if (! (std::abs (term) > seriesTolerance))
            break;
    }

    const auto w = std::pow (q, 0.25) * numerator / denominator;
    const auto w2 = w * w;
    const auto x = std::sqrt ((1.0 - w2 * prototype.k) * (1.0 - w2 / prototype.k)) / (1.0 + w2);
    return (1.0 - x) / (1.0 + x);
}
} // namespace

HalfbandDesign makeHalfbandDesign (double attenuation, double transition)
{
    return { attenuation, transition, countHalfbandCoefficients (attenuation, transition) };
}

int countHalfbandCoefficients (double attenuation, double transition)
{
    return (computeOrder (attenuation, computePrototype (transition).q) - 1) / 2;
}

std::vector<double> designHalfbandCoefficients (double attenuation, double transition)
{
    const auto prototype = computePrototype (transition);
    const auto order = computeOrder (attenuation, prototype.q);
    std::vector<double> coefficients ((std::size_t) (order - 1) / 2);

    for (std::size_t i = 0; i < coefficients.size(); ++i)
        coefficients[i] = computeCoefficient (prototype, order, (int) i);

    return coefficients;
}
} // namespace polyrate
