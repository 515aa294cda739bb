/*
 * Sends edits to the host as normalised values and skips the notification when the parameter
 * already stores that exact number.
 */
#include "parameters/ParameterEdits.h"

namespace wavelith
{
void sendPlainValue (juce::RangedAudioParameter& parameter, const juce::NormalisableRange<float>& range, float plainValue)
{
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));

    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void sendSwitch (juce::RangedAudioParameter& parameter, bool on)
{
    const auto normalised = on ? 1.0f : 0.0f;

    // The gesture opens and closes even when no value is sent, so begin and end stay paired.
    parameter.beginChangeGesture();

    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);

    parameter.endChangeGesture();
}
} // namespace wavelith
