/*
 * Reads and writes parameters by plain value, so that a value read can be written back unchanged.
 * The setter compares through readPlainValue() and sends what normalisedValueFor() finds by
 * converting candidates back.
 */
#include "parameters/PlainParameterValue.h"

#include <cmath>

namespace wavelith
{
float readPlainValue (const juce::RangedAudioParameter& parameter)
{
    if (auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floatParameter->get();

    if (auto* boolParameter = dynamic_cast<const juce::AudioParameterBool*> (&parameter))
        return boolParameter->get() ? 1.0f : 0.0f;

    if (auto* choiceParameter = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return (float) choiceParameter->getIndex();

    // Other parameter types offer no plain getter here, so their value goes through the normalised
    // form.
    return parameter.convertFrom0to1 (parameter.getValue());
}

float normalisedValueFor (const juce::RangedAudioParameter& parameter, float plainValue)
{
    const auto converted = parameter.convertTo0to1 (plainValue);

    if (parameter.convertFrom0to1 (converted) == plainValue)
        return converted;

    // The conversion back is monotonic: walk one way until the value is met or passed.
    const auto upwards = parameter.convertFrom0to1 (converted) < plainValue;
    auto normalised = converted;

    for (int step = 0; step < 16; ++step)
    {
        // Moves to the very next float, so no candidate between the two is skipped.
        normalised = std::nextafter (normalised, upwards ? 1.0f : 0.0f);
        const auto back = parameter.convertFrom0to1 (normalised);

        if (back == plainValue)
            return normalised;

        // Above the target when walking up, or below it when walking down, means the value was
        // passed and no later step can meet it.
        if ((back > plainValue) == upwards)
            break;
    }

    return converted;
}

void setPlainValueAsGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    if (readPlainValue (parameter) == plainValue)
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValueFor (parameter, plainValue));
    parameter.endChangeGesture();
}
} // namespace wavelith
