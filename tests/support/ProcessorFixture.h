#pragma once

// A processor driven the way a host drives it: parameters set by ID with plain values, the
// message loop pumped so that reconfiguration arrives, blocks of audio processed in place.

#include "processor/WavelithAudioProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace wavelith::test
{
/** Two channels of samples. */
struct StereoSignal
{
    std::vector<double> channels[2];

    int getLength() const noexcept { return (int) channels[0].size(); }
};

/** A stereo test signal: a sine on each channel at different frequencies, plus some noise. */
inline StereoSignal makeSignal (int length, double amplitude = 0.7, juce::uint64 seed = 1, double noise = 0.2)
{
    StereoSignal signal;
    juce::Random random ((juce::int64) seed);

    for (int c = 0; c < 2; ++c)
    {
        signal.channels[c].resize ((size_t) length);

        for (int i = 0; i < length; ++i)
            signal.channels[c][(size_t) i] = amplitude * ((1.0 - noise) * std::sin (0.0123 * (c + 1) * i)
                                                          + noise * (2.0 * random.nextDouble() - 1.0));
    }

    return signal;
}

/** A sine on each channel, 64 samples a period, so that its samples hit the given peaks exactly. */
inline StereoSignal makeSines (double peak0, double peak1, int length = 4096)
{
    StereoSignal signal;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            signal.channels[c].push_back ((c == 0 ? peak0 : peak1) * std::sin (2.0 * juce::MathConstants<double>::pi * i / 64.0));

    return signal;
}

class ProcessorUnderTest
{
public:
    WavelithAudioProcessor processor;

    ProcessorUnderTest() = default;

    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.parameters.valueTreeState->getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void prepare (double sampleRate, int blockLength)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockLength);
        processor.prepareToPlay (sampleRate, blockLength);
    }

    /** Processes the signal in blocks whose lengths come from `blockLengths` (cycled). */
    StereoSignal process (const StereoSignal& input, const std::vector<int>& blockLengths)
    {
        StereoSignal output = input;
        juce::MidiBuffer midi;
        int position = 0;

        for (size_t b = 0; position < input.getLength(); ++b)
        {
            const auto n = juce::jmin (blockLengths[b % blockLengths.size()], input.getLength() - position);
            double* channels[] = { output.channels[0].data() + position, output.channels[1].data() + position };
            juce::AudioBuffer<double> block (channels, 2, n);
            processor.processBlock (block, midi);
            position += n;
        }

        return output;
    }

    StereoSignal process (const StereoSignal& input, int blockLength)
    {
        return process (input, std::vector<int> { blockLength });
    }
};
} // namespace wavelith::test
