#include "parameters/AttachmentBase.h"

namespace wavelith
{
AttachmentBase::AttachmentBase (juce::AudioProcessorValueTreeState& state, const juce::String& parameterIDToUse)
    : valueTreeState (state),
      parameterID (parameterIDToUse)
{
}

AttachmentBase::~AttachmentBase()
{
    detach();
}

void AttachmentBase::parameterChanged (const juce::String&, float)
{
    // The value tree state reads a parameter's value before it calls the listeners, with nothing
    // holding the two together: when two threads change the parameter at once, a notification
    // may carry an older value than the parameter's and still arrive last. Every notification
    // comes after its write, so the value read at the last delivery is the final one.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        cancelPendingUpdate();
        setValue (getPresentValue());
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void AttachmentBase::handleAsyncUpdate()
{
    setValue (getPresentValue());
}

void AttachmentBase::beginGesture()
{
    if (auto* parameter = getParameter())
        parameter->beginChangeGesture();
}

void AttachmentBase::endGesture()
{
    if (auto* parameter = getParameter())
        parameter->endChangeGesture();
}

juce::RangedAudioParameter* AttachmentBase::getParameter() const
{
    return valueTreeState.getParameter (parameterID);
}

float AttachmentBase::getPresentValue() const
{
    if (auto* parameter = getParameter())
        return parameter->convertFrom0to1 (parameter->getValue());

    return 0.0f;
}

void AttachmentBase::startListening()
{
    // Only now: the audio thread may call parameterChanged from the moment we are registered,
    // and the object must be complete by then.
    valueTreeState.addParameterListener (parameterID, this);

    if (auto* rawValue = valueTreeState.getRawParameterValue (parameterID))
        parameterChanged (parameterID, rawValue->load());
}

void AttachmentBase::detach()
{
    valueTreeState.removeParameterListener (parameterID, this);
    cancelPendingUpdate();
}

} // namespace wavelith
