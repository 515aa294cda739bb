/*
 * Composes a tooltip from the bound parameter's name and present value and the description,
 * leaving out what is not set.
 */
#include "editor/ParameterTooltip.h"

#include "parameters/Parameters.h"

namespace wavelith
{
juce::String ParameterTooltip::getText() const
{
    if (bound == nullptr)
        return description;

    const auto first = bound->getName (100) + ": " + valueText (*bound);
    return description.isEmpty() ? first : first + "\n" + description;
}

juce::String ParameterTooltip::valueText (const juce::RangedAudioParameter& parameter)
{
    // toText() is given a value in the parameter's own range, so the normalised one is converted
    // first.
    if (const auto* declaration = WavelithParameters::getDeclarations().find (parameter.paramID))
        return declaration->toText (parameter.convertFrom0to1 (parameter.getValue()));

    return parameter.getCurrentValueAsText();
}

} // namespace wavelith
