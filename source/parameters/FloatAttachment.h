#pragma once

#include "parameters/AttachmentBase.h"

#include <functional>

namespace wavelith
{
//==============================================================================
/**
    Mirrors a float or choice parameter into `value` and runs `onChange` on the message thread
    after every change, and sends the owner's values back to the host.

    Use it where a parameter change must do work that is not allowed on the audio thread
    (reconfiguring the oversampling); an editor's views learn of changes through the editor's
    ParameterHub instead, one listener for all of them. The first
    delivery happens in the constructor: on the message thread `onChange` runs once before the
    constructor returns, so a callback must not rely on the attachment being stored yet.
*/
class FloatAttachment : public AttachmentBase
{
public:
    /** Registers with the parameter and delivers its present value.

        @param state        the value tree state holding the parameter; must outlive this
        @param parameterID  the parameter to follow; an unknown ID leaves the attachment inert
        @param onChange     run on the message thread after every delivered change; an empty
                            function raises std::bad_function_call at the first delivery
        @param range        the parameter's range, used to convert values sent to the host
    */
    FloatAttachment (juce::AudioProcessorValueTreeState& state,
                     const juce::String& parameterID,
                     std::function<void()> onChange,
                     juce::NormalisableRange<float> range);

    ~FloatAttachment() override;

    /** Mirrors the plain value and runs `onChange` with the re-entrancy guard raised. */
    void setValue (float newValue) override;

    /** Sends a plain value to the host, snapped to the range and its interval (message thread).

        Nothing is sent when the parameter already has that value, when the parameter does not
        exist, or while `onChange` runs (a callback that writes back must not feed itself).
        `value` is not written here: the parameter's change comes back through
        parameterChanged at once and is delivered like any other. Bracket a drag with
        beginGesture() and endGesture().
    */
    void setParameterValue (float plainValue);

private:
    juce::NormalisableRange<float> range;

public:
    /** The mirrored plain value; 0 until the first delivery. Read it on the message thread. */
    float value = 0.0f;

    /** Run on the message thread after every delivered change. */
    std::function<void()> onChange;

private:
    bool isNotifying = false; // no lock: deliveries and sends both run on the message thread only

    JUCE_DECLARE_NON_COPYABLE (FloatAttachment)
};

} // namespace wavelith
