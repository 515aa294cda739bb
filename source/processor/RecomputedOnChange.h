#pragma once

#include <array>
#include <cstring>
#include <tuple>

namespace wavelith
{
//==============================================================================
/**
    The result of a pure function of a few doubles that the processor needs every block but whose
    arguments rarely change (an exp() of a smoothing time or of a gain in dB): computed again only
    when an argument differs, bit for bit, from the last call's, so the result is always exactly
    what the function gives. At blocks of a few frames those exp() calls are a visible part of the
    cost.

    A plain value: no allocation, for one thread at a time.
*/
template <int numArguments>
class RecomputedOnChange
{
public:
    /** function (arguments...), from the last call when the arguments are the same bits. */
    template <typename Function>
    double get (Function&& function, const std::array<double, numArguments>& arguments) noexcept
    {
        if (! valid || std::memcmp (arguments.data(), last.data(), sizeof (last)) != 0)
        {
            result = std::apply (function, arguments);
            last = arguments;
            valid = true;
        }

        return result;
    }

private:
    std::array<double, numArguments> last {};
    double result = 0.0;
    bool valid = false;
};

} // namespace wavelith
