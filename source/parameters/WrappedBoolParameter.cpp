/*
 * Creates switches as two-step float parameters and gives callers the underlying parameter
 * whichever form a wrapper holds.
 */
#include "parameters/WrappedBoolParameter.h"

#include "parameters/ParameterLayoutHelpers.h"

namespace wavelith
{
juce::RangedAudioParameter* WrappedBoolParameter::getParameter() const noexcept
{
    if (boolParameter != nullptr)
        return boolParameter;

    // May be null, so callers that dereference the result need an assigned switch.
    return floatParameter;
}

WrappedBoolParameter WrappedBoolParameter::createSwitch (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                                         const juce::String& parameterID,
                                                         bool defaultOn,
                                                         std::shared_ptr<ChangeCountingParameter::Counter> counter)
{
    WrappedBoolParameter result;
    // With step 1 the legal values are just 0 and 1, which getValue() tells apart by comparing
    // with 0. The bool pointer stays null, which sends readers to this one.
    result.floatParameter = wavelith::addFloatParameter (layout, parameterID,
                                                         juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f, 1.0f),
                                                         defaultOn ? 1.0f : 0.0f, std::move (counter));
    return result;
}

} // namespace wavelith
