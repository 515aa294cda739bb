/*
 * Plays a sine on each channel and checks the range of values the processor reports as having
 * reached its shaper. Each case sets up a new processor and takes the span three times per
 * channel: before any audio, after it, and once more straight away. Taking a span also clears it,
 * so the first and the last take must be empty.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using wavelith::test::makeSines;
using wavelith::test::ProcessorUnderTest;

// The span the curve view shows is the shaper's input: after the input gain, in mid/side while
// "Mid-Side" is on, and nothing at all for silence.
TEST (InputSpan, TheProcessorHandsOverWhereTheShapersInputWas)
{
    struct Case
    {
        const char* name;
        double peak0, peak1;
        float inputGainDb0, inputGainDb1;
        bool midSide;
        double expected0, expected1; // the span is -expected..+expected
    };

    // The sines peak together, so 0.5 and 0.25 give a mid of (0.5 + 0.25) / 2 = 0.375 and a side
    // of 0.125. With gains, +6 dB takes 0.5 to about 0.998.
    const Case cases[] = {
        { "unity gain", 0.5, 0.25, 0.0f, 0.0f, false, 0.5, 0.25 },
        { "input gain per channel", 0.5, 0.25, 6.0f, -12.0f, false, 0.5 * std::pow (10.0, 6.0 / 20.0), 0.25 * std::pow (10.0, -12.0 / 20.0) },
        { "mid/side: mid and side", 0.5, 0.25, 0.0f, 0.0f, true, 0.375, 0.125 },
        { "silence", 0.0, 0.0, 0.0f, 0.0f, false, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        ProcessorUnderTest p;
        // Unlinked, so that channel 1 follows its own gain and not that of channel 0.
        p.set ("Input-Gain_is_linked", 0.0f);
        p.set ("Input-Gain_ch0", c.inputGainDb0);
        p.set ("Input-Gain_ch1", c.inputGainDb1);
        p.set ("Mid-Side", c.midSide ? 1.0f : 0.0f);
        p.prepare (48000.0, 256);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_TRUE (p.processor.inputSpan.take (channel).isEmpty()) << c.name << ": no audio yet";

        p.process (makeSines (c.peak0, c.peak1), 256);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto expected = channel == 0 ? c.expected0 : c.expected1;
            const auto span = p.processor.inputSpan.take (channel);
            EXPECT_NEAR (span.high, expected, 1e-6 * (1.0 + expected)) << c.name << ", channel " << channel;
            EXPECT_NEAR (span.low, -expected, 1e-6 * (1.0 + expected)) << c.name << ", channel " << channel;
            EXPECT_TRUE (p.processor.inputSpan.take (channel).isEmpty()) << c.name << ": a take starts a new span";
        }
    }
}
