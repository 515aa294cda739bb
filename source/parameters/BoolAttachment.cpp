/*
 * Keeps a switch's mirror and its host parameter in step: deliveries from the base update the
 * mirror and then run the callback, while user flips go out through the parameter.
 */
#include "parameters/BoolAttachment.h"

#include "parameters/ParameterEdits.h"

namespace wavelith
{
BoolAttachment::BoolAttachment (juce::AudioProcessorValueTreeState& state,
                                const juce::String& parameterIDToUse,
                                std::function<void()> onChangeToUse)
    : AttachmentBase (state, parameterIDToUse),
      onChange (std::move (onChangeToUse))
{
    startListening();
}

BoolAttachment::~BoolAttachment()
{
    detach();
}

void BoolAttachment::setValue (float newValue)
{
    const juce::ScopedValueSetter<bool> notifying (isNotifying, true);
    // Stored before the callback runs, so that it reads the new state: 0.5 gives on, 0.49 gives
    // off.
    value = newValue >= 0.5f;
    onChange();
}

void BoolAttachment::toggle()
{
    if (isNotifying)
        return;

    const auto wasOn = value;
    value = ! wasOn;

    if (auto* parameter = getParameter())
        wavelith::sendSwitch (*parameter, ! wasOn);
}

} // namespace wavelith
