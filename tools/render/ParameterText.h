#pragma once

#include "parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace wavelith::render
{
/**
    Reads a parameter value the way a host shows it and returns the normalised value to send.

    Choices take their names ("8x"), switches "on" or "off" (also true/false, yes/no, 1/0),
    numbers their plain value with an optional unit ("-6", "-6dB", "50%", "20ms"). A value outside
    the parameter's range is refused rather than clamped, so that a typing error is not rendered
    silently.

    @returns the normalised value, or nothing with the reason in `error`
*/
std::optional<float> parseParameterText (const juce::RangedAudioParameter& parameter, const juce::String& text,
                                         juce::String& error);

/** The link switch of the pair whose channel 1 `parameter` is (a gain, the wet amount, the
    symmetry or a knot value), or null for any other parameter.
*/
const WrappedBoolParameter* linkSwitchOf (const WavelithParameters& parameters, const juce::RangedAudioParameter& parameter);
} // namespace wavelith::render
