#include "editor/ParameterTooltip.h"

namespace wavelith
{
void ParameterTooltip::describe (const juce::String& whatItDoesToUse, const juce::String& unitToUse)
{
    whatItDoes = whatItDoesToUse;
    unit = unitToUse;
}

juce::String ParameterTooltip::getText() const
{
    if (bound == nullptr)
        return whatItDoes;

    const auto first = bound->getName (100) + ": " + valueText (*bound, unit);
    return whatItDoes.isEmpty() ? first : first + "\n" + whatItDoes;
}

juce::String ParameterTooltip::valueText (const juce::RangedAudioParameter& parameter, const juce::String& unit)
{
    // A switch is a bool parameter or a float with two steps from 0 to 1.
    const auto& range = parameter.getNormalisableRange();
    const auto isSwitch = parameter.isBoolean() || (range.start == 0.0f && range.end == 1.0f && range.interval == 1.0f);

    if (isSwitch)
        return parameter.getValue() >= 0.5f ? "on" : "off";

    const auto text = parameter.getCurrentValueAsText();
    return unit.isEmpty() ? text : text + " " + unit;
}

} // namespace wavelith
