#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelith
{
/**
    The framework's bool parameter, reporting the value it acts on.

    A host may set a switch to any normalised value; the framework's bool parameter keeps that
    value as it came (0.48, say) and reports it back, while it acts as off and the saved state
    holds 0. A host that reads the parameters again after restoring a state (as VST3 hosts do)
    then finds 0 where it read 0.48 before the save. Reporting 0 or 1, as the float switches do,
    keeps what a host reads and what a state restores the same.
*/
class SnappedBoolParameter final : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};
} // namespace wavelith
