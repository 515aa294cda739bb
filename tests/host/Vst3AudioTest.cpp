// Audio through the built VST3 bundle, as a DAW runs it: the same samples as the processor in
// process, the latency it reports, and bypassed audio kept in time.

#include "HostedPlugin.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "JuceCompat.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

using namespace wavelith;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 256;

void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

void setPlain (WavelithAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.valueTreeState->getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Gives a processor in process a configuration worth hearing. */
void configure (WavelithAudioProcessor& processor, bool linearPhase)
{
    setPlain (processor, "Oversampling", 3.0f);
    setPlain (processor, "Linear-Phase-Oversampling", linearPhase ? 1.0f : 0.0f);
    setPlain (processor, "Input-Gain_ch0", 9.0f);
    setPlain (processor, "Wet_ch0", 80.0f);
    setPlain (processor, "Mid-Side", 1.0f);
    setPlain (processor, "Y_k12_ch0", 0.65f);
    setPlain (processor, "Tangent_k12_ch0", 0.1f);
}

/** Runs a few blocks of silence and prepares again: for the bundle, the automated values reach
    the plug-in with those blocks and the latency change on the message thread (time for both,
    even on a loaded machine); the processor in process goes through the same, so that both
    start from the same history, every smoothed value at its target.
*/
void settle (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> silence (2, blockLength);
    juce::MidiBuffer midi;

    for (int i = 0; i < 5; ++i)
    {
        silence.clear();
        processor.processBlock (silence, midi);
        pump();
    }

    processor.releaseResources();
    processor.prepareToPlay (sampleRate, blockLength);
    pump();
}

/** Loads the bundle and automates it to the processor's parameter values, as a host plays back
    automation, then settles it.
*/
std::unique_ptr<juce::AudioPluginInstance> loadConfiguredLike (WavelithAudioProcessor& processor)
{
    juce::String error;
    auto hosted = wavelith::hosting::loadVst3 (wavelith::hosting::getBuiltVst3Bundle(), sampleRate, blockLength, error);
    EXPECT_NE (hosted, nullptr) << error;

    if (hosted == nullptr)
        return {};

    hosted->prepareToPlay (sampleRate, blockLength);
    const auto& ours = processor.getParameters();

    for (int i = 0; i < ours.size(); ++i)
        hosted->getParameters()[i]->setValue (ours[i]->getValue());

    settle (*hosted);
    return hosted;
}

juce::AudioBuffer<float> makeInput (int length)
{
    juce::AudioBuffer<float> input (2, length);
    juce::Random random (7);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            input.setSample (c, i, 0.5f * std::sin (0.02f * (float) (c + 1) * (float) i) + 0.1f * (random.nextFloat() - 0.5f));

    return input;
}

juce::AudioBuffer<float> processInBlocks (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input)
{
    auto output = input;
    juce::MidiBuffer midi;

    for (int position = 0; position < input.getNumSamples(); position += blockLength)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, position, blockLength);
        processor.processBlock (block, midi);
    }

    return output;
}
} // namespace

TEST (Vst3Audio, BundleSoundsLikeTheProcessorInProcessAndReportsItsLatency)
{
    for (const bool linearPhase : { false, true })
    {
        WavelithAudioProcessor inProcess;
        configure (inProcess, linearPhase);
        inProcess.setRateAndBufferSizeDetails (sampleRate, blockLength);
        inProcess.prepareToPlay (sampleRate, blockLength);
        settle (inProcess);

        auto hosted = loadConfiguredLike (inProcess);
        ASSERT_NE (hosted, nullptr);

        EXPECT_EQ (hosted->getLatencySamples(), inProcess.getLatencySamples()) << (linearPhase ? "linear phase" : "minimum phase");
        EXPECT_EQ (hosted->getLatencySamples() > 0, linearPhase);

        const auto input = makeInput (8 * blockLength);
        const auto expected = processInBlocks (inProcess, input);
        const auto actual = processInBlocks (*hosted, input);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;

        hosted->releaseResources();
    }
}

TEST (Vst3Audio, BypassedAudioComesOutDelayedByTheReportedLatency)
{
    WavelithAudioProcessor configured;
    configure (configured, true);
    auto hosted = loadConfiguredLike (configured);
    ASSERT_NE (hosted, nullptr);

    const auto latency = hosted->getLatencySamples();
    ASSERT_GT (latency, 0);

    auto* bypass = hosted->getParameters().getLast();
    ASSERT_EQ (bypass->getName (100), "Bypass");
    bypass->setValue (1.0f);

    const auto input = makeInput (8 * blockLength);
    const auto output = processInBlocks (*hosted, input);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), i < latency ? 0.0f : input.getSample (c, i - latency)) << "channel " << c << ", sample " << i;

    hosted->releaseResources();
}

TEST (Vst3Audio, TheBundlesProcessCallTakesOnlyTheFrameworksCallbackLock)
{
    // What a host sees of the audio thread: its own calls of IAudioProcessor::process, counted
    // from entry to return (the framework's hosting around them allocates and locks on its own).
    using wavelith::test::ScopedAllocationCounter;

    if (! ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks are not available in this build";

    juce::String error;
    auto hosted = wavelith::hosting::loadVst3 (wavelith::hosting::getBuiltVst3Bundle(), sampleRate, blockLength, error);
    ASSERT_NE (hosted, nullptr) << error;

    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { pointer = client.getIComponentPtr(); }
        void* pointer = nullptr;
    } visitor;
    hosted->getExtensions (visitor);
    auto* component = static_cast<Steinberg::Vst::IComponent*> (visitor.pointer);
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IAudioProcessor* audio = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&audio)), Steinberg::kResultOk);

    for (const auto precision : { juce::AudioProcessor::singlePrecision, juce::AudioProcessor::doublePrecision })
    {
        const auto isDouble = precision == juce::AudioProcessor::doublePrecision;
        SCOPED_TRACE (isDouble ? "double precision" : "single precision");
        hosted->setProcessingPrecision (precision);
        hosted->prepareToPlay (sampleRate, blockLength); // setupProcessing, setActive, setProcessing

        juce::AudioBuffer<float> floats (4, blockLength);
        juce::AudioBuffer<double> doubles (4, blockLength);
        floats.clear();
        doubles.clear();
        float* floatChannels[4];
        double* doubleChannels[4];

        for (int c = 0; c < 4; ++c)
        {
            floatChannels[c] = floats.getWritePointer (c);
            doubleChannels[c] = doubles.getWritePointer (c);
        }

        Steinberg::Vst::AudioBusBuffers input {}, output {};
        input.numChannels = output.numChannels = 2;

        if (isDouble)
        {
            input.channelBuffers64 = doubleChannels;
            output.channelBuffers64 = doubleChannels + 2;
        }
        else
        {
            input.channelBuffers32 = floatChannels;
            output.channelBuffers32 = floatChannels + 2;
        }

        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = isDouble ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
        data.numSamples = blockLength;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;

        for (int i = 0; i < 8; ++i)
            ASSERT_EQ (audio->process (data), Steinberg::kResultOk);

        constexpr int calls = 100;
        long allocations = 0, locks = 0;

        for (int i = 0; i < calls; ++i)
        {
            ScopedAllocationCounter counter;
            audio->process (data);
            allocations += counter.getAllocations();
            locks += counter.getLocks();
        }

        // The wrapper takes the framework's callback lock around every call (uncontended but for
        // the moments the message thread suspends processing), and JUCE 7's copies a vector.
        EXPECT_EQ (allocations, calls * wavelith::compat::vst3WrapperAllocationsPerProcess);
        EXPECT_EQ (locks, calls);
        hosted->releaseResources();
    }

    audio->release();
}
