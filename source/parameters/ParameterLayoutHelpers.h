#pragma once

#include "parameters/ChangeCountingParameter.h"
#include "parameters/LinkableParameter.h"
#include "parameters/ParameterDeclaration.h"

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

/** Creates the declared parameter, appends it to the layout and returns a non-owning view of
    it as the type its member has; given a counter, a float parameter counts its settings into
    it (ChangeCountingParameter).
*/
template <typename Parameter>
Parameter* addDeclared (ParameterLayout& layout, const ParameterDeclaration& declaration,
                        std::shared_ptr<ChangeCountingParameter::Counter> counter = nullptr)
{
    auto parameter = declaration.create (std::move (counter));
    auto* view = dynamic_cast<Parameter*> (parameter.get());
    jassert (view != nullptr); // the member's type must be what the declaration's kind makes
    layout.add (std::move (parameter));
    return view;
}

/** A declared switch in the float form, as its wrapper views it. */
inline WrappedBoolParameter addDeclaredSwitch (ParameterLayout& layout, const ParameterDeclaration& declaration,
                                               std::shared_ptr<ChangeCountingParameter::Counter> counter = nullptr)
{
    WrappedBoolParameter result;
    result.floatParameter = addDeclared<juce::AudioParameterFloat> (layout, declaration, std::move (counter));
    return result;
}

/** A declared pair of switches with its link, in host order: the link, channel 0, channel 1. */
inline LinkableParameter<WrappedBoolParameter> addDeclaredSwitches (ParameterLayout& layout, const LinkableDeclaration& pair)
{
    LinkableParameter<WrappedBoolParameter> result;
    result.isLinked = addDeclaredSwitch (layout, pair.isLinked);
    result.channels[0] = addDeclaredSwitch (layout, pair.channels[0]);
    result.channels[1] = addDeclaredSwitch (layout, pair.channels[1]);
    return result;
}

/** A declared pair of floats with its link, in host order: the link, channel 0, channel 1. */
inline LinkableParameter<juce::AudioParameterFloat*> addDeclaredFloats (ParameterLayout& layout, const LinkableDeclaration& pair)
{
    LinkableParameter<juce::AudioParameterFloat*> result;
    result.isLinked = addDeclaredSwitch (layout, pair.isLinked);
    result.channels[0] = addDeclared<juce::AudioParameterFloat> (layout, pair.channels[0]);
    result.channels[1] = addDeclared<juce::AudioParameterFloat> (layout, pair.channels[1]);
    return result;
}
} // namespace wavelith
