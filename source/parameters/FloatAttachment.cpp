/*
 * Carries a plain value both ways: deliveries from the base update the mirror and then run the
 * callback, while the owner's values go out through the parameter.
 */
#include "parameters/FloatAttachment.h"

#include "parameters/ParameterEdits.h"

namespace wavelith
{
FloatAttachment::FloatAttachment (juce::AudioProcessorValueTreeState& state,
                                  const juce::String& parameterIDToUse,
                                  std::function<void()> onChangeToUse,
                                  juce::NormalisableRange<float> rangeToUse)
    : AttachmentBase (state, parameterIDToUse),
      range (rangeToUse),
      onChange (std::move (onChangeToUse))
{
    startListening();
}

FloatAttachment::~FloatAttachment()
{
    detach();
}

void FloatAttachment::setValue (float newValue)
{
    // Puts back the previous flag on exit, even if the callback throws; a nested delivery
    // therefore leaves the guard up for the outer one.
    const juce::ScopedValueSetter<bool> notifying (isNotifying, true);
    value = newValue;
    onChange();
}

void FloatAttachment::setParameterValue (float plainValue)
{
    // A value sent from inside the callback is dropped, not queued.
    if (isNotifying)
        return;

    if (auto* parameter = getParameter())
        wavelith::sendPlainValue (*parameter, range, plainValue);
}

} // namespace wavelith
