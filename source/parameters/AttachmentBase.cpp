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

void AttachmentBase::parameterChanged (const juce::String&, float newValue)
{
    // The store comes before the request, so the hand-over always reads the latest value.
    lastValue.store (newValue, std::memory_order_release);

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        cancelPendingUpdate();
        setValue (newValue);
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void AttachmentBase::handleAsyncUpdate()
{
    setValue (lastValue.load (std::memory_order_acquire));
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
