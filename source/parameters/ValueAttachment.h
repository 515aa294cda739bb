#pragma once

#include "parameters/AttachmentBase.h"
#include "parameters/ParameterEdits.h"

#include <functional>
#include <type_traits>

namespace wavelith
{
//==============================================================================
/**
    Mirrors one parameter into `value` and runs `onChange` on the message thread after every
    change, and sends the owner's values back to the host: a float or choice parameter as a
    plain float (FloatAttachment), a switch as a bool, on at a plain value of 0.5 or more
    (BoolAttachment).

    Use it where a parameter change must do work that is not allowed on the audio thread
    (reconfiguring the oversampling); an editor's views learn of changes through the editor's
    ParameterHub instead, one listener for all of them. The first delivery happens in the
    constructor: on the message thread `onChange` runs once before the constructor returns, so
    a callback must not rely on the attachment being stored yet. Later deliveries follow the
    rules of AttachmentBase.

    @tparam Value  float or bool
*/
template <typename Value>
class ValueAttachment : public AttachmentBase
{
public:
    static_assert (std::is_same_v<Value, float> || std::is_same_v<Value, bool>, "a plain value or a switch");

    /** Registers with the parameter and delivers its present value.

        @param state        the value tree state holding the parameter; must outlive this
        @param parameterID  the parameter to follow; an unknown ID leaves the attachment inert
        @param onChange     run on the message thread after every delivered change; an empty
                            function raises std::bad_function_call at the first delivery
        @param range        the parameter's range, used to convert values sent to the host
                            (a switch's is 0 to 1 in steps of 1)
    */
    ValueAttachment (juce::AudioProcessorValueTreeState& state,
                     const juce::String& parameterIDToUse,
                     std::function<void()> onChangeToUse,
                     juce::NormalisableRange<float> rangeToUse = { 0.0f, 1.0f, 1.0f, 1.0f })
        : AttachmentBase (state, parameterIDToUse),
          onChange (std::move (onChangeToUse)),
          range (rangeToUse)
    {
        startListening();
    }

    ~ValueAttachment() override
    {
        detach();
    }

    /** Mirrors the plain value (a switch: newValue >= 0.5) and runs `onChange` with the
        re-entrancy guard raised.
    */
    void setValue (float newValue) override
    {
        const juce::ScopedValueSetter<bool> notifying (isNotifying, true);

        if constexpr (std::is_same_v<Value, bool>)
            value = newValue >= 0.5f;
        else
            value = newValue;

        onChange();
    }

    /** Sends a plain value to the host, snapped to the range and its interval (message thread).

        Nothing is sent when the parameter already has that value, when the parameter does not
        exist, or while `onChange` runs (a callback that writes back must not feed itself).
        `value` is not written here: the parameter's change comes back through
        parameterChanged at once and is delivered like any other. Bracket a drag with
        beginGesture() and endGesture().
    */
    void setParameterValue (float plainValue)
    {
        if (isNotifying)
            return;

        if (auto* parameter = getParameter())
            wavelith::sendPlainValue (*parameter, range, plainValue);
    }

    /** Flips a switch inside a change gesture and tells the host (message thread).

        Does nothing while `onChange` runs. When the switch does not exist only `value` flips.
    */
    template <typename V = Value, std::enable_if_t<std::is_same_v<V, bool>, int> = 0>
    void toggle()
    {
        if (isNotifying)
            return;

        const auto wasOn = value;
        value = ! wasOn;

        if (auto* parameter = getParameter())
            wavelith::sendSwitch (*parameter, ! wasOn);
    }

    /** The mirrored value; 0 or off until the first delivery. Read it on the message thread. */
    Value value {};

    /** Run on the message thread after every delivered change. */
    std::function<void()> onChange;

private:
    juce::NormalisableRange<float> range;
    bool isNotifying = false; // no lock: deliveries and sends both run on the message thread only

    JUCE_DECLARE_NON_COPYABLE (ValueAttachment)
};

/** Mirrors a float or choice parameter. */
using FloatAttachment = ValueAttachment<float>;

/** Mirrors a switch; toggle() flips it as a user would. */
using BoolAttachment = ValueAttachment<bool>;

} // namespace wavelith
