/*
 * Keeps a toggle button and a state tree property in step both ways. A click writes the property
 * and, given a history, records the old and new values; other changes come through the mirror and
 * an async update.
 */
#include "editor/StateTreeToggle.h"

#include "processor/StatePropertyChange.h"

namespace wavelith
{
StateTreeToggle::StateTreeToggle (juce::AudioProcessorValueTreeState& stateToUse, const juce::Identifier& propertyToShow,
                                  const juce::String& text, EditHistory* historyToUse)
    : juce::ToggleButton (text), state (stateToUse), property (propertyToShow), history (historyToUse),
      mirror (stateToUse, propertyToShow)
{
    // Hosts may restore a session from another thread: the button only changes on the message thread.
    mirror.onChange = [this] { triggerAsyncUpdate(); };
    // Called directly so the button starts with the stored state.
    handleAsyncUpdate();
}

StateTreeToggle::~StateTreeToggle()
{
    // Cleared before the cancel, so the mirror cannot trigger another update afterwards.
    mirror.onChange = nullptr;
    cancelPendingUpdate();
}

juce::String StateTreeToggle::getTooltip()
{
    const auto whatItDoes = juce::ToggleButton::getTooltip();
    const auto first = getButtonText() + ": " + (getToggleState() ? "on" : "off");
    return whatItDoes.isEmpty() ? first : first + "\n" + whatItDoes;
}

void StateTreeToggle::clicked()
{
    // Read before the write below replaces it.
    const auto before = state.state.getProperty (property);
    state.state.setProperty (property, getToggleState(), nullptr);

    if (history != nullptr)
        history->addToStep (std::make_unique<StatePropertyChange> (state, property, before, getToggleState()));
}

void StateTreeToggle::handleAsyncUpdate()
{
    // Without a notification this does not count as a click, which would write the property and
    // add a step.
    setToggleState (mirror.isOn(), juce::dontSendNotification);
}

} // namespace wavelith
