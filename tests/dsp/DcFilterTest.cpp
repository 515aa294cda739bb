// "Remove DC": the high-pass on the shaped signal, on its own and in the processor.

#include "dsp/DcFilter.h"
#include "processor/StateProperties.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace wavelith;

namespace
{
using wavelith::test::ProcessorUnderTest;
using wavelith::test::StereoSignal;
namespace properties = wavelith::stateProperties;

constexpr double sampleRate = 48000.0;

// Frames of the same value in both lanes.
std::vector<double> frames (int length, const std::function<double (int)>& value)
{
    std::vector<double> result (2 * (size_t) length);

    for (int i = 0; i < length; ++i)
        result[2 * (size_t) i] = result[2 * (size_t) i + 1] = value (i);

    return result;
}

// Runs interleaved data through the filter in place, block by block, with the filter's state
// carried from call to call. 48000 frames make 187 blocks of 256 and a last one of 128. The glide
// coefficient 0 makes the switch take effect at once.
void filter (DcFilter& dcFilter, std::vector<double>& data, bool enabled, int blockLength = 256)
{
    const auto numFrames = (int) data.size() / 2;

    for (int start = 0; start < numFrames; start += blockLength)
        dcFilter.process (data.data() + 2 * start, (std::uint32_t) std::min (blockLength, numFrames - start), enabled, sampleRate, 0.0);
}

// The floor of 1e-300 turns an exact zero into -6000 dB instead of minus infinity.
double decibels (double amplitude) { return 20.0 * std::log10 (std::max (std::abs (amplitude), 1.0e-300)); }

StereoSignal constant (int length, double value)
{
    StereoSignal s;
    s.channels[0].assign ((size_t) length, value);
    s.channels[1].assign ((size_t) length, value);
    return s;
}
} // namespace

TEST (DcFilter, OffLeavesEverySampleAsItWas)
{
    DcFilter dcFilter;
    const auto input = frames (4096, [] (int i) { return 0.3 + std::sin (0.01 * i); });
    auto output = input;
    filter (dcFilter, output, false);

    // Bytes are compared because off has to mean bypassed: even a rounding error in the last bit
    // would fail.
    EXPECT_EQ (std::memcmp (output.data(), input.data(), input.size() * sizeof (double)), 0);
    EXPECT_FALSE (dcFilter.isActive());
}

// The two limits pull against each other. For a one-pole high-pass, losing 80 dB of DC in one
// second takes a cutoff of about 1.5 Hz or more, while losing less than 0.1 dB at 20 Hz allows
// about 3 Hz at most.
TEST (DcFilter, AStepOfDcDecaysBy80DbWithinASecondWhileTwentyHertzPasses)
{
    DcFilter dcFilter;
    dcFilter.reset (true);
    auto step = frames ((int) sampleRate, [] (int) { return 1.0; });
    filter (dcFilter, step, true);
    EXPECT_LT (decibels (step[step.size() - 2]), -80.0) << "after one second";
    EXPECT_LT (decibels (step[step.size() - 1]), -80.0);

    // Two seconds of 20 Hz: the second one, settled, against the input's level.
    dcFilter.reset (true);
    const auto omega = 2.0 * juce::MathConstants<double>::pi * 20.0 / sampleRate;
    auto sine = frames (2 * (int) sampleRate, [omega] (int i) { return std::sin (omega * i); });
    filter (dcFilter, sine, true);

    double power = 0.0;

    // Half of the interleaved data is frame 48000, lane 0, and the step of 2 stays in that lane.
    for (size_t i = sine.size() / 2; i < sine.size(); i += 2)
        power += sine[i] * sine[i];

    // A unit sine has mean power 0.5 and exactly 20 cycles fit the second, so a lossless filter
    // would sum to 24000 and read 0 dB. The minus sign makes a loss positive.
    const auto lossDb = -10.0 * std::log10 (power / (0.5 * sampleRate));
    std::printf ("20 Hz loses %.4f dB\n", lossDb);
    EXPECT_LT (lossDb, 0.1);
    EXPECT_GT (lossDb, 0.0);
}

TEST (DcFilter, TheSwitchGlidesInAndOutWithoutAJump)
{
    DcFilter dcFilter;
    auto signal = frames (48000, [] (int) { return 0.5; });

    // With a glide of 50 ms the output moves by at most 0.5 (1 - alpha), 0.0013, a sample, both
    // ways; without it, by 0.5 at once.
    const auto alpha = std::exp (-6.283185307179586 / (0.05 * sampleRate));
    dcFilter.process (signal.data(), 24000, true, sampleRate, alpha);
    // Index 48000 is frame 24000, as the data is interleaved. The half second before it is ten
    // glide times, enough for the first fade to finish before the second starts.
    dcFilter.process (signal.data() + 48000, 24000, false, sampleRate, alpha);

    double largestStep = 0.0;

    for (size_t i = 2; i < signal.size(); i += 2)
        largestStep = std::max (largestStep, std::abs (signal[i] - signal[i - 2]));

    EXPECT_LT (largestStep, 0.002);
    EXPECT_NEAR (signal[signal.size() - 2], 0.5, 1.0e-3) << "off again: the offset is back";
    EXPECT_FALSE (dcFilter.isActive());
}

TEST (DcFilter, TheProcessorRemovesDcOnlyWhenTheStateSaysSoAndTheStateKeepsIt)
{
    // A curve that lifts everything by 0.25: a pure offset on the shaped signal.
    const auto render = [] (WavelithAudioProcessor* source, bool removeDc)
    {
        // A fresh processor per render, so its settings come from this call or from the restored
        // state alone.
        ProcessorUnderTest p;

        if (source != nullptr)
        {
            juce::MemoryBlock state;
            source->getStateInformation (state);
            p.processor.setStateInformation (state.getData(), (int) state.getSize());
        }
        else
        {
            p.set ("Symmetry_ch0", 0.0f);
            p.set ("Y_k8_ch0", 0.25f);
            p.set ("Y_k10_ch0", 0.75f);
            p.set ("Y_k12_ch0", 1.25f);

            // Remove DC is set as a property of the state tree, not through p.set like the curve's
            // values.
            if (removeDc)
                p.processor.parameters.valueTreeState->state.setProperty (properties::removeDc, true, nullptr);
        }

        // Silence in: all that comes out is the curve's offset.
        p.prepare (sampleRate, 512);
        return p.process (constant ((int) sampleRate, 0.0), 512);
    };

    const auto meanOfLastTenth = [] (const StereoSignal& s)
    {
        double sum = 0.0;
        const auto length = s.getLength();

        // The last 4800 frames, after 0.9 s in which a removed offset has had time to die away.
        for (int i = length - length / 10; i < length; ++i)
            sum += s.channels[0][(size_t) i];

        return sum / (length / 10);
    };

    EXPECT_NEAR (meanOfLastTenth (render (nullptr, false)), 0.25, 0.02);
    // From 0.25, about -12 dB, this asks for a further fall of some 68 dB.
    EXPECT_LT (decibels (meanOfLastTenth (render (nullptr, true))), -80.0);

    ProcessorUnderTest saved;
    saved.set ("Symmetry_ch0", 0.0f);
    saved.set ("Y_k8_ch0", 0.25f);
    saved.set ("Y_k10_ch0", 0.75f);
    saved.set ("Y_k12_ch0", 1.25f);
    saved.processor.parameters.valueTreeState->state.setProperty (properties::removeDc, true, nullptr);
    EXPECT_LT (decibels (meanOfLastTenth (render (&saved.processor, false))), -80.0) << "restored from the saved state";

    // An earlier version's state, without the property, loads with the filter off; so does one
    // with a value that is no switch at all.
    for (const juce::var& value : { juce::var(), juce::var ("loud"), juce::var (0) })
    {
        // A missing property and a property holding a void value are different cases, so the void
        // entry removes it.
        if (value.isVoid())
            saved.processor.parameters.valueTreeState->state.removeProperty (properties::removeDc, nullptr);
        else
            saved.processor.parameters.valueTreeState->state.setProperty (properties::removeDc, value, nullptr);

        EXPECT_NEAR (meanOfLastTenth (render (&saved.processor, false)), 0.25, 0.02) << value.toString();
    }
}

TEST (DcFilter, TheAudioCallbackWithTheFilterOnNeitherAllocatesNorLocks)
{
    if (! wavelith::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks are not available in sanitizer builds";

    for (const int order : { 0, 3 })
    {
        ProcessorUnderTest p;
        p.set ("Oversampling", (float) order);
        p.set ("Wet_ch0", 60.0f);
        // A ValueTree is a handle to shared data, so changes through this copy reach the
        // processor's own state.
        auto tree = p.processor.parameters.valueTreeState->state;
        tree.setProperty (properties::removeDc, true, nullptr);
        p.prepare (sampleRate, 256);

        auto block = constant (256, 0.4);
        // The buffer refers to the memory of block and does not own it. Rounds run in place, so a
        // round's input is the output of the one before.
        double* channels[] = { block.channels[0].data(), block.channels[1].data() };
        juce::AudioBuffer<double> buffer (channels, 2, 256);
        juce::MidiBuffer midi;

        for (int round = 0; round < 60; ++round)
        {
            // The switch flips between blocks, as the editor would flip it, and glides.
            if (round % 20 == 10)
                tree.setProperty (properties::removeDc, ! (bool) tree[properties::removeDc], nullptr);

            // Counting starts after the switch was set, so that work done by the property change
            // itself is not charged to the callback.
            wavelith::test::ScopedAllocationCounter counter;
            p.processor.processBlock (buffer, midi);
            ASSERT_EQ (counter.getAllocations(), 0) << "order " << order << ", block " << round;
            ASSERT_EQ (counter.getLocks(), 0) << "order " << order << ", block " << round;
        }
    }
}
