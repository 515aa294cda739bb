#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelith
{
//==============================================================================
/** The names of a parameter's values when a host should offer it as a list of steps rather than
    as a continuous control, the value of step i being i: the choices of a choice parameter, and
    "Off" and "On" for a switch in either of its forms (an AudioParameterBool, or a float from 0
    to 1 in steps of 1, see WrappedBoolParameter).

    Empty for every other parameter, also for those that snap to an interval (the smoothing time,
    the wet amount): they are amounts with a unit, too many to list.
*/
juce::StringArray getStepNames (const juce::AudioProcessorParameter& parameter);

} // namespace wavelith
