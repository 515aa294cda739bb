#pragma once

#include "parameters/WrappedBoolParameter.h"

#include <array>

namespace wavelith
{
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
/** The plain values of one knot on one channel, as read from its parameters. */
struct KnotValues
{
    float x, y, tangent, smoothness;
};

/** One reading of a knot's parameters: both switches and each channel's own values (a linked
    knot's channel 1 keeps its own values here; the knot set decides which lane uses which).
*/
struct KnotReading
{
    bool enabled, linked;
    std::array<KnotValues, 2> channels;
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

    /** The channel whose values a channel uses: channel 0 on both while the knot is linked. */
    static constexpr size_t sourceChannel (bool isLinked, int channel) noexcept
    {
        return isLinked ? 0 : (size_t) channel;
    }

    /** Channel 0's values while the knot is linked, otherwise the given channel's. */
    const KnotChannelParameters& getChannel (int channel) const noexcept
    {
        return channels[sourceChannel (linked.getValue(), channel)];
    }

    /** Reads the enable switch, the link switch, then both channels' values, each once.
        Any thread: lock-free atomic reads.
    */
    KnotReading read() const noexcept
    {
        const auto values = [] (const KnotChannelParameters& c) noexcept
        {
            return KnotValues { c.x->get(), c.y->get(), c.tangent->get(), c.smoothness->get() };
        };

        const auto isEnabled = enabled.getValue();
        const auto isLinked = linked.getValue();
        return { isEnabled, isLinked, { values (channels[0]), values (channels[1]) } };
    }

    /** Remembers the switches of a reading and tells whether either differs from what was
        remembered before. A fresh knot remembers both switches as off.
    */
    bool haveFlagsChanged (const KnotReading& reading) noexcept
    {
        const auto changed = reading.enabled != previousEnabled || reading.linked != previousLinked;
        previousEnabled = reading.enabled;
        previousLinked = reading.linked;
        return changed;
    }
};

} // namespace wavelith
