#pragma once

#include "dsp/CurveHarmonics.h"
#include "dsp/DcFilter.h"
#include "dsp/Double2.h"
#include "dsp/LatencyDelayLine.h"
#include "dsp/OutputMixer.h"
#include "dsp/SplineShaper.h"
#include "parameters/OversamplingAttachments.h"
#include "parameters/Parameters.h"
#include "polyrate/ChannelBuffer.h"
#include "polyrate/Oversampling.h"
#include "processor/ABComparison.h"
#include "processor/EditHistory.h"
#include "processor/InputSpan.h"
#include "processor/RecomputedOnChange.h"
#include "processor/StateTreeSwitch.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace wavelith
{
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

    /** Bypassed audio comes out delayed by the reported latency, so that a host that
        compensates the latency keeps a bypassed track in time (the framework's default passes
        it through undelayed).
    */
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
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

    /** Loads a saved state as setStateInformation does.

        @returns false, and changes nothing, when the block is not a saved state of this plug-in
    */
    bool restoreState (const void* data, int sizeInBytes);

    //==============================================================================
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The oversampling settings both engines are built from: the library's defaults (two
        channels, every order the library has, 128-frame blocks, order 1 on the minimum-phase
        path until the parameters are applied).
    */
    static polyrate::OversamplingSettings makeOversamplingSettings();

    /** The engine of the shaped signal, for inspection (its order, path and latency). */
    const polyrate::TOversampling<double>& getWetOversampling() const noexcept { return wetOversampling; }

    /** The most host frames the engines process at once by default: a host block longer than
        this runs through them in chunks of it, so that memory and the cost per frame do not grow
        with the block a host prepares, and the output is the same at any block length.
    */
    static constexpr int defaultChunkLength = 512;

    /** Sets the most frames per chunk (at least 1), from the next prepareToPlay on. Tests and
        benchmarks compare lengths with it; the plug-in keeps defaultChunkLength.
    */
    void setMaximumChunkLength (int frames) noexcept;

    /** What a sine goes through on each channel as the harmonics analysis measures it, read from
        the parameters (and "Remove DC") as they are now, without the audio path's smoothing: the
        editor's harmonics view and wavelith-render --analyse both analyse this. Message thread.
    */
    CurveHarmonics::Path readAnalysedPath() const;

    //==============================================================================
    // Members in construction order; the editor reads the parameters and the meter values.

    /** The host parameters, the spline parameters and the value tree state. */
    Parameters parameters;

private:
    /** What the parameters ask of one host block, read once before any audio is touched and
        shared by all of its chunks.
    */
    struct BlockSettings
    {
        bool midSide = false;
        bool writeBypassHistory = false;
        bool removeDc = false;
        double sampleRate = 0.0;
        int numActiveKnots = 0;
        double gainCoefficient = 0.0;
        Double2 inputGainTarget;
        OutputMixer::Block mix;
    };

    /** How far one host block has got. On the linear-phase path the first chunks of a block may
        up-sample nothing while the filters fill; they are remembered until one does.
    */
    struct BlockProgress
    {
        bool anyUpSampled = false;
        std::uint32_t framesBeforeFirstUpSampled = 0;
    };

    void sizeChunkBuffers();

    template <typename Sample>
    void processInChunks (juce::AudioBuffer<Sample>& buffer) noexcept;
    BlockSettings readBlockSettings() noexcept;

    /** Hands the shaper the knot set the parameters give, when it changed (or `always`);
        returns the number of active knots.
    */
    int loadKnotTargets (bool always) noexcept;

    void processChunk (double* channel0, double* channel1, std::uint32_t n, const BlockSettings& settings,
                       BlockProgress& progress) noexcept;
    void mixSilentFrames (std::uint32_t numFrames, const BlockSettings& settings) noexcept;
    void publishMeter() noexcept;

    template <typename Sample>
    void processBypassed (juce::AudioBuffer<Sample>& buffer) noexcept;

    std::uint32_t maximumChunkLength = defaultChunkLength;
    std::uint32_t chunkLength = 0; // the prepared block, at most the maximum: what the buffers below and both engines hold

    /** The costly conversions of readBlockSettings, redone only when their parameters change. */
    struct BlockConversions
    {
        RecomputedOnChange<2> gainCoefficient;
        RecomputedOnChange<1> meterCoefficient;
        RecomputedOnChange<3> knotCoefficient;
        RecomputedOnChange<1> inputGain[2], outputGain[2];
    };

    BlockConversions conversions;
    std::unique_ptr<SplineShaper> shaper;
    Double2 inputGainState { 1.0, 1.0 };
    polyrate::ChannelBuffer conversionBuffer;
    polyrate::PairInterleavedBuffer silentFrames;
    OutputMixer outputMixer;
    polyrate::OversamplingSettings oversamplingSettings;
    polyrate::TOversampling<double> wetOversampling;
    polyrate::TOversampling<double> dryOversampling;
    std::recursive_mutex oversamplingMutex;
    OversamplingAttachments<std::recursive_mutex> oversamplingAttachments;
    LatencyDelayLine bypassDelay;
    StateTreeSwitch removeDc;
    DcFilter dcFilter;

public:
    /** Per channel, how many dB the shaping adds (positive) or removes; written by the audio
        thread once per block, read by the editor's gain meter.
    */
    std::atomic<float> gainMeterDb[2];

    /** The undo and redo history of the user's edits in the editor; it lives as long as the
        instance and is not saved.
    */
    EditHistory editHistory { *this };

    /** The A and B sets of every parameter but the oversampling pair, which stays the session's,
        each with its own preset name.
    */
    ABComparison abComparison { *this, *parameters.valueTreeState, [] (const juce::RangedAudioParameter& parameter)
                                {
                                    const auto* declaration = Parameters::getDeclarations().find (parameter.paramID);
                                    return declaration == nullptr || declaration->inAB;
                                },
                                editHistory };

    /** Per channel, where the shaper's input has been (after the input gain, mid/side while
        "Mid-Side" is on); widened by the audio thread every block, taken by the curve view.
    */
    InputSpan inputSpan;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavelithAudioProcessor)
};

} // namespace wavelith
