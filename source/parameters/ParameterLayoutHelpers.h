#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelith
{
using ParameterLayout = juce::AudioProcessorValueTreeState::ParameterLayout;

/** Appends a parameter to the layout and returns a non-owning view of it. */
template <typename Parameter>
Parameter* addToLayout (ParameterLayout& layout, std::unique_ptr<Parameter> parameter)
{
    auto* view = parameter.get();
    layout.add (std::move (parameter));
    return view;
}

/** Appends a float parameter whose name is its ID (version hint 0, default attributes). */
inline juce::AudioParameterFloat* addFloatParameter (ParameterLayout& layout, const juce::String& parameterID,
                                                     juce::NormalisableRange<float> range, float defaultValue)
{
    return addToLayout (layout, std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { parameterID, 0 },
                                                                             parameterID, range, defaultValue));
}
} // namespace wavelith
