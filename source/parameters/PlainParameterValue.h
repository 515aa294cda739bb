#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelith
{
/** A parameter's plain (unnormalised) value exactly as the parameter holds it: for a float
    parameter what get() returns, for a switch 0 or 1, for a choice its index.

    Reading through the normalised value instead loses the last bits of a float parameter, so
    that a value written back from it would not be the value read.
*/
float readPlainValue (const juce::RangedAudioParameter& parameter);

/** The normalised value that the parameter stores back as exactly this plain value.

    The range's conversions are not exact inverses in single precision; for every value a
    parameter can hold, a few steps of the normalised value around the converted one find it.
    A plain value the parameter cannot hold gives the nearest value's conversion.
*/
float normalisedValueFor (const juce::RangedAudioParameter& parameter, float plainValue);

/** Sets the parameter to the plain value as a complete change gesture the host sees (begin,
    value, end), and does nothing when it holds that value already.
*/
void setPlainValueAsGesture (juce::RangedAudioParameter& parameter, float plainValue);
} // namespace wavelith
