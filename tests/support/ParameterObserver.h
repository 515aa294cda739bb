#pragma once

// Counts what a host sees of one parameter: value notifications (from any thread) and change
// gestures.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace wavelith::test
{
struct ParameterObserver : juce::AudioProcessorParameter::Listener
{
    explicit ParameterObserver (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterObserver() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureBegins : gestureEnds); }

    juce::AudioProcessorParameter& parameter;
    std::atomic<int> valueChanges { 0 }, gestureBegins { 0 }, gestureEnds { 0 };
};
} // namespace wavelith::test
