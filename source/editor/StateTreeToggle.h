#pragma once

#include "processor/StateTreeSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    A toggle button bound to a switch kept as a property of the state tree's root (such as
    "Remove DC"), the way the attached buttons are bound to parameters.

    Clicking writes the property (without undo); a change from elsewhere (a preset, a restored
    session, which replaces the whole tree) shows on the message thread.
*/
class StateTreeToggle : public juce::ToggleButton,
                        private juce::AsyncUpdater
{
public:
    StateTreeToggle (juce::AudioProcessorValueTreeState& state, const juce::Identifier& property, const juce::String& text);
    ~StateTreeToggle() override;

private:
    void clicked() override;
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& state;
    const juce::Identifier property;
    StateTreeSwitch mirror;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateTreeToggle)
};
