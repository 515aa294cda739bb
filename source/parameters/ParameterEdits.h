#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
// How the editor changes a parameter as the user's edit: the attachments and the curve view
// send values through these, so every edit reaches the host the same way. Message thread;
// the caller brackets a drag with the parameter's change gestures.
namespace wavelith
{
/** Sends a plain value, snapped to `range` and its interval, with host notification. Sends
    nothing when the parameter has that value already.
*/
void sendPlainValue (juce::RangedAudioParameter& parameter, const juce::NormalisableRange<float>& range, float plainValue);

/** Turns a switch on or off inside a change gesture of its own, as a click does. */
void sendSwitch (juce::RangedAudioParameter& parameter, bool on);
} // namespace wavelith
