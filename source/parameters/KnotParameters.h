#pragma once

#include "parameters/WrappedBoolParameter.h"

#include <array>

//==============================================================================
/** A knot of the curve that has no host parameters: same values on both channels, never smoothed. */
struct FixedKnot
{
    float x = 0.0f;
    float y = 0.0f;
    float tangent = 0.0f;
    float smoothness = 0.0f;
};

//==============================================================================
/** The four values of one knot on one channel (non-owning views of host parameters). */
struct KnotChannelParameters
{
    juce::AudioParameterFloat* x = nullptr;
    juce::AudioParameterFloat* y = nullptr;
    juce::AudioParameterFloat* tangent = nullptr;
    juce::AudioParameterFloat* smoothness = nullptr;
};

//==============================================================================
/**
    One knot's host parameters: the enable and link switches and the values of both channels,
    together with the switch states the audio path saw last, so that it can tell when the knot
    set changed shape.
*/
struct KnotParameters
{
    bool previousLinked = false;
    bool previousEnabled = false;
    std::array<KnotChannelParameters, 2> channels {};
    WrappedBoolParameter enabled;
    WrappedBoolParameter linked;

    /** Channel 0's values while the knot is linked, otherwise the given channel's. */
    const KnotChannelParameters& getChannel (int channel) const noexcept
    {
        return linked.getValue() ? channels[0] : channels[(size_t) channel];
    }

    /** Reads both switches, remembers them and tells whether either differs from what was
        remembered before. A fresh knot remembers both switches as off.
    */
    bool haveFlagsChanged() noexcept
    {
        const auto isEnabled = enabled.getValue();
        const auto isLinked = linked.getValue();
        const auto changed = isEnabled != previousEnabled || isLinked != previousLinked;
        previousEnabled = isEnabled;
        previousLinked = isLinked;
        return changed;
    }
};
