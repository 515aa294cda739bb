#include "editor/StateTreeToggle.h"

#include "processor/StateProperties.h"

StateTreeToggle::StateTreeToggle (juce::AudioProcessorValueTreeState& stateToUse, const juce::Identifier& propertyToShow,
                                  const juce::String& text)
    : juce::ToggleButton (text), state (stateToUse), property (propertyToShow)
{
    // On the tree state's own tree object, which a restored session redirects to a new tree.
    state.state.addListener (this);
    handleAsyncUpdate();
}

StateTreeToggle::~StateTreeToggle()
{
    state.state.removeListener (this);
}

void StateTreeToggle::clicked()
{
    state.state.setProperty (property, getToggleState(), nullptr);
}

// Hosts may restore a session from another thread: the button only changes on the message thread.
void StateTreeToggle::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& changed)
{
    if (changed == property && tree == state.state)
        triggerAsyncUpdate();
}

void StateTreeToggle::valueTreeRedirected (juce::ValueTree&)
{
    triggerAsyncUpdate();
}

void StateTreeToggle::handleAsyncUpdate()
{
    setToggleState (wavelith::stateProperties::isSwitchOn (state.state, property), juce::dontSendNotification);
}
