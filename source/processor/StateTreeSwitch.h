#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace wavelith
{
//==============================================================================
/**
    A switch kept as a property of the state tree's root rather than as a host parameter, made
    readable on the audio thread.

    The tree is the switch's one home (saved with the state, carried by presets, restored by
    the host); this mirrors it into an atomic whenever the property changes or the host replaces
    the whole tree. An absent property is off.
*/
class StateTreeSwitch : private juce::ValueTree::Listener
{
public:
    StateTreeSwitch (juce::AudioProcessorValueTreeState& state, const juce::Identifier& property);
    ~StateTreeSwitch() override;

    /** The property's value as last seen; lock-free, for the audio thread. */
    bool isOn() const noexcept { return on.load (std::memory_order_relaxed); }

    /** Called after every change of the property, on the thread that changed the tree (a host
        may restore a session from any thread). Set it before the tree can change.
    */
    std::function<void()> onChange;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& changed) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void update();

    juce::AudioProcessorValueTreeState& state;
    const juce::Identifier property;
    std::atomic<bool> on { false };

    JUCE_DECLARE_NON_COPYABLE (StateTreeSwitch)
};

} // namespace wavelith
