#pragma once

#include "parameters/AttachmentBase.h"

#include <functional>

namespace wavelith
{
//==============================================================================
/**
    Mirrors a switch into `value` (on at a plain value of 0.5 or more) and runs `onChange` on
    the message thread after every change; `toggle` flips the switch as a user would.

    The delivery rules are those of FloatAttachment: the first delivery happens in the
    constructor, later ones on the message thread whichever thread changed the switch.
*/
class BoolAttachment : public AttachmentBase
{
public:
    /** Registers with the switch and delivers its present state.

        @param state        the value tree state holding the switch; must outlive this
        @param parameterID  the switch to follow; an unknown ID leaves the attachment inert
        @param onChange     run on the message thread after every delivered change; an empty
                            function raises std::bad_function_call at the first delivery
    */
    BoolAttachment (juce::AudioProcessorValueTreeState& state,
                    const juce::String& parameterID,
                    std::function<void()> onChange);

    ~BoolAttachment() override;

    /** Mirrors newValue >= 0.5 and runs `onChange` with the re-entrancy guard raised. */
    void setValue (float newValue) override;

    /** Flips the switch inside a change gesture and tells the host (message thread).

        Does nothing while `onChange` runs. When the switch does not exist only `value` flips.
    */
    void toggle();

    /** The mirrored switch state; false until the first delivery. Read it on the message thread. */
    bool value = false;

    /** Run on the message thread after every delivered change. */
    std::function<void()> onChange;

private:
    bool isNotifying = false; // no lock: deliveries and sends both run on the message thread only

    JUCE_DECLARE_NON_COPYABLE (BoolAttachment)
};

} // namespace wavelith
