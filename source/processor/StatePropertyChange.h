#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelith
{
//==============================================================================
/**
    A change of a property of the saved tree's root that is not a host parameter (such as
    "Remove DC" or the preset's name), as a step of the edit history.

    Both directions set the value outright, so the action can run again when its step is
    recorded. The tree is looked up at each call: a restored session replaces it.
*/
class StatePropertyChange : public juce::UndoableAction
{
public:
    StatePropertyChange (juce::AudioProcessorValueTreeState& stateToChange, const juce::Identifier& propertyToChange,
                         const juce::var& valueBefore, const juce::var& valueAfter)
        : state (stateToChange), property (propertyToChange), before (valueBefore), after (valueAfter)
    {
    }

    bool perform() override { return set (after); }
    bool undo() override { return set (before); }
    int getSizeInUnits() override { return 1; }

private:
    bool set (const juce::var& value)
    {
        state.state.setProperty (property, value, nullptr);
        return true;
    }

    juce::AudioProcessorValueTreeState& state;
    const juce::Identifier property;
    const juce::var before, after;
};

} // namespace wavelith
