#include "parameters/FloatAttachment.h"

FloatAttachment::FloatAttachment (juce::AudioProcessorValueTreeState& state,
                                  const juce::String& parameterIDToUse,
                                  std::function<void()> onChangeToUse,
                                  juce::NormalisableRange<float> rangeToUse)
    : AttachmentBase (state, parameterIDToUse),
      range (rangeToUse),
      onChange (std::move (onChangeToUse))
{
    deliverInitialValue();
}

FloatAttachment::~FloatAttachment()
{
    detach();
}

void FloatAttachment::setValue (float newValue)
{
    const juce::ScopedLock scopedLock (lock);
    const juce::ScopedValueSetter<bool> notifying (isNotifying, true);
    value = newValue;
    onChange();
}

void FloatAttachment::setParameterValue (float plainValue)
{
    const juce::ScopedLock scopedLock (lock);

    if (isNotifying)
        return;

    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));

    if (auto* parameter = getParameter())
        if (parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);
}
