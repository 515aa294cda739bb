#include "editor/StateTreeToggle.h"

StateTreeToggle::StateTreeToggle (juce::AudioProcessorValueTreeState& stateToUse, const juce::Identifier& propertyToShow,
                                  const juce::String& text)
    : juce::ToggleButton (text), state (stateToUse), property (propertyToShow), mirror (stateToUse, propertyToShow)
{
    // Hosts may restore a session from another thread: the button only changes on the message thread.
    mirror.onChange = [this] { triggerAsyncUpdate(); };
    handleAsyncUpdate();
}

StateTreeToggle::~StateTreeToggle()
{
    mirror.onChange = nullptr;
    cancelPendingUpdate();
}

void StateTreeToggle::clicked()
{
    state.state.setProperty (property, getToggleState(), nullptr);
}

void StateTreeToggle::handleAsyncUpdate()
{
    setToggleState (mirror.isOn(), juce::dontSendNotification);
}
