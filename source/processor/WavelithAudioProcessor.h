#pragma once

#include "editor/SimpleLookAndFeel.h"
#include "parameters/Parameters.h"

#include <atomic>

//==============================================================================
/**
    The object a host talks to: the plug-in's identity and buses, its parameters and state, and
    the audio path that shapes every block.

    It processes stereo only, in double precision; single-precision hosts are served through a
    conversion buffer.
*/
class WavelithAudioProcessor : public juce::AudioProcessor
{
public:
    using Parameters = WavelithParameters;

    WavelithAudioProcessor();
    ~WavelithAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    bool supportsDoublePrecisionProcessing() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Members in construction order; the editor reads the parameters and the meter values.

    /** The host parameters, the spline parameters and the value tree state. */
    Parameters parameters;

private:
    juce::AudioBuffer<double> conversionBuffer;

public:
    /** The editor's look; the framework's default look-and-feel while this instance is the
        last one constructed, and set on each of this instance's editors.
    */
    SimpleLookAndFeel lookAndFeel;

    /** Per channel, how many dB the shaping adds (positive) or removes; written by the audio
        thread once per block, read by the editor's gain meter.
    */
    std::atomic<float> gainMeterDb[2];

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavelithAudioProcessor)
};
