#pragma once

#include "parameters/WrappedBoolParameter.h"

#include <array>

namespace wavelith
{
//==============================================================================
/**
    A parameter that exists once per channel, with a switch that links channel 1 to channel 0.

    Linking never copies values: while the switch is on both channels read channel 0's parameter,
    and channel 1's parameter keeps whatever value it has until the pair is unlinked again.

    @tparam P   WrappedBoolParameter for switches, juce::AudioParameterFloat* for values
*/
template <typename P>
struct LinkableParameter
{
    WrappedBoolParameter isLinked;
    std::array<P, 2> channels {};

    /** Channel 0's entry while linked, otherwise the entry of the given channel (0 or 1).
        The link switch is read anew on every call.
    */
    P getChannel (int channel) const noexcept
    {
        return isLinked.getValue() ? channels[0] : channels[(size_t) channel];
    }
};

} // namespace wavelith
