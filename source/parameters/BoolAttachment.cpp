#include "parameters/BoolAttachment.h"

BoolAttachment::BoolAttachment (juce::AudioProcessorValueTreeState& state,
                                const juce::String& parameterIDToUse,
                                std::function<void()> onChangeToUse)
    : AttachmentBase (state, parameterIDToUse),
      onChange (std::move (onChangeToUse))
{
    deliverInitialValue();
}

BoolAttachment::~BoolAttachment()
{
    detach();
}

void BoolAttachment::setValue (float newValue)
{
    const juce::ScopedLock scopedLock (lock);
    const juce::ScopedValueSetter<bool> notifying (isNotifying, true);
    value = newValue >= 0.5f;
    onChange();
}

void BoolAttachment::toggle()
{
    const auto wasOn = value;
    const juce::ScopedLock scopedLock (lock);

    if (isNotifying)
        return;

    beginGesture();
    value = ! wasOn;

    if (auto* parameter = getParameter())
    {
        const auto normalised = wasOn ? 0.0f : 1.0f;

        if (parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);

        parameter->endChangeGesture();
    }
}
