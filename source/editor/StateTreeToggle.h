#pragma once

#include "processor/EditHistory.h"
#include "processor/StateTreeSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelith
{
//==============================================================================
/**
    A toggle button bound to a switch kept as a property of the state tree's root (such as
    "Remove DC"), the way the attached buttons are bound to parameters.

    Clicking writes the property, as a step of the edit history when one is given; a change from elsewhere (a preset, a restored
    session, which replaces the whole tree) shows on the message thread.
*/
class StateTreeToggle : public juce::ToggleButton,
                        private juce::AsyncUpdater
{
public:
    StateTreeToggle (juce::AudioProcessorValueTreeState& state, const juce::Identifier& property, const juce::String& text,
                     EditHistory* history = nullptr);
    ~StateTreeToggle() override;

    /** The button's text and state, then the tooltip set with setTooltip() (what it does). */
    juce::String getTooltip() override;

private:
    void clicked() override;
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& state;
    const juce::Identifier property;
    EditHistory* const history;
    StateTreeSwitch mirror;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateTreeToggle)
};

} // namespace wavelith
