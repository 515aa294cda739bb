/*
 * Names the steps of a parameter by testing its concrete type first, then its range.
 */
#include "parameters/ParameterSteps.h"

namespace wavelith
{
juce::StringArray getStepNames (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices;

    if (parameter.isBoolean())
        return { "Off", "On" };

    // A switch in the float form: what WrappedBoolParameter::createSwitch makes.
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
    {
        const auto& range = ranged->getNormalisableRange();

        // All three must match exactly: a continuous 0 to 1 parameter with interval 0.01 falls
        // through to the empty list.
        if (range.start == 0.0f && range.end == 1.0f && range.interval == 1.0f)
            return { "Off", "On" };
    }

    return {};
}

} // namespace wavelith
