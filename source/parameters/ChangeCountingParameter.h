#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace wavelith
{
//==============================================================================
/**
    A float host parameter that counts every setting of its value in a counter it shares with
    other parameters, so that a reader of many of them learns from one atomic load whether any
    was set since it last read them all.

    The count rises after the new value is stored, on whichever thread set it (automation, a
    state restore, the editor), also when a host sets the value without telling listeners. A
    reader that loads the count (acquire) before reading the values therefore never misses a
    setting: one that lands after that load shows in the count the next time.
*/
class ChangeCountingParameter : public juce::AudioParameterFloat
{
public:
    /** The count of settings, shared by the parameters that feed one reader. */
    using Counter = std::atomic<std::uint32_t>;

    /** A float parameter as juce::AudioParameterFloat makes it (name = ID, version hint 0) that
        counts its settings into the given counter.
    */
    ChangeCountingParameter (const juce::String& parameterID, juce::NormalisableRange<float> range, float defaultValue,
                             std::shared_ptr<Counter> counterToUse)
        : juce::AudioParameterFloat (juce::ParameterID { parameterID, 0 }, parameterID, range, defaultValue),
          counter (std::move (counterToUse))
    {
    }

private:
    void valueChanged (float) override { counter->fetch_add (1, std::memory_order_release); }

    // Shared, because the processor deletes its parameters after everything else it owns.
    std::shared_ptr<Counter> counter;
};

} // namespace wavelith
