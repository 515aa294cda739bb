#pragma once

#include "presets/Preset.h"

namespace wavelith
{
class WavelithAudioProcessor;

/** Whether a parameter is the session's own choice, kept across preset loads and never saved in
    a preset: what its declaration says ("Oversampling" and "Linear-Phase-Oversampling" set the
    CPU cost and the latency).
*/
bool isKeptAcrossPresets (const juce::String& parameterID);

/** Loads a preset into the processor, the way a host's automation moves parameters.

    Every parameter but the two kept ones goes to the preset's value (clamped and snapped to the
    parameter's range, as a host's value would be) or, when the preset does not name it, to its
    default; IDs the processor does not have are ignored. Each parameter that moves gets its own
    begin/end gesture, all within this one call, so an undo history can record it as one step.
    "Remove DC" and the current preset's name are set in the state tree. The audio path glides
    to the new values with its usual smoothing. Message thread.
*/
void applyPreset (WavelithAudioProcessor& processor, const Preset& preset);

/** The processor's current settings as a preset with the given name and category. */
Preset capturePreset (const WavelithAudioProcessor& processor, const juce::String& name, const juce::String& category = {});

/** True when applying the preset would change nothing audible: every parameter it covers and
    "Remove DC" already stand where it would put them.
*/
bool matchesPreset (const WavelithAudioProcessor& processor, const Preset& preset);

/** The name of the preset last loaded or saved, from the state tree (empty when there is none). */
juce::String getCurrentPresetName (const WavelithAudioProcessor& processor);

/** Records `name` as the current preset in the state tree, without touching any parameter. */
void setCurrentPresetName (WavelithAudioProcessor& processor, const juce::String& name);
} // namespace wavelith
