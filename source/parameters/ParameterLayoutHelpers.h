#pragma once

#include "parameters/ChangeCountingParameter.h"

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

/** Appends a float parameter whose name is its ID (version hint 0, default attributes); given
    a counter, the parameter counts its settings into it (ChangeCountingParameter).
*/
inline juce::AudioParameterFloat* addFloatParameter (ParameterLayout& layout, const juce::String& parameterID,
                                                     juce::NormalisableRange<float> range, float defaultValue,
                                                     std::shared_ptr<ChangeCountingParameter::Counter> counter = nullptr)
{
    if (counter != nullptr)
        return addToLayout (layout, std::make_unique<ChangeCountingParameter> (parameterID, range, defaultValue,
                                                                               std::move (counter)));

    return addToLayout (layout, std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { parameterID, 0 },
                                                                             parameterID, range, defaultValue));
}
} // namespace wavelith
