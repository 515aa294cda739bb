#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace wavelith
{
//==============================================================================
/**
    A curve and its settings as a preset holds them: every parameter it names, by ID, in the
    units a host shows (dB, percent, 0 or 1 for switches), and the "Remove DC" switch.

    Parameters it does not name take their defaults when it is applied, so a preset sounds the
    same whatever was loaded before; the oversampling choice is never part of one.
*/
struct Preset
{
    /** What the editor and the renderer call it. */
    juce::String name;

    /** The factory library's category, or the user's sub-folder; may be empty. */
    juce::String category;

    /** Plain parameter values by parameter ID. */
    std::map<juce::String, float> values;

    /** Whether the preset takes the DC out of the shaped signal. */
    bool removeDc = false;

    bool operator== (const Preset& other) const
    {
        return name == other.name && category == other.category && values == other.values && removeDc == other.removeDc;
    }

    bool operator!= (const Preset& other) const { return ! operator== (other); }
};
} // namespace wavelith
