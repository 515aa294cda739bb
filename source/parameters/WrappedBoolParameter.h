#pragma once

#include "parameters/ChangeCountingParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelith
{
//==============================================================================
/**
    A host switch, held either as an AudioParameterBool or as a float parameter with the range
    0 to 1 and step 1.

    Every switch of the plug-in except "Mid-Side" is created in the float form (hosts show such
    parameters as a two-step control and automate them like any other float), but readers accept
    both forms. Exactly one of the two pointers is set once the switch has been created; both are
    non-owning views of parameters owned by the processor.
*/
struct WrappedBoolParameter
{
    juce::AudioParameterBool* boolParameter = nullptr;
    juce::AudioParameterFloat* floatParameter = nullptr;

    /** True when the switch is on: a bool parameter at 0.5 or more, a float parameter whose plain
        value is anything but exactly 0.
    */
    bool getValue() const noexcept
    {
        // Inline: the audio path reads a dozen switches per block.
        if (boolParameter != nullptr)
            return boolParameter->get(); // on at 0.5 or more

        return floatParameter->get() != 0.0f;
    }

    /** Whichever of the two parameters is set (null for an unassigned switch). */
    juce::RangedAudioParameter* getParameter() const noexcept;
};

} // namespace wavelith
