// Whatever a session throws at the processor, the output stays finite: huge and tiny inputs,
// extreme gains and curves, and every parameter at either end of its range at once.

#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

using wavelith::test::ProcessorUnderTest;
using wavelith::test::StereoSignal;

namespace
{
StereoSignal constantSignal (int length, double left, double right)
{
    StereoSignal s;
    s.channels[0].assign ((size_t) length, left);
    s.channels[1].assign ((size_t) length, right);
    return s;
}

StereoSignal squareWave (int length, double amplitude, int period)
{
    StereoSignal s = constantSignal (length, 0.0, 0.0);

    // Integer division numbers the half periods and the even ones are positive: a period of 64
    // gives 32 samples at +amplitude, then 32 at -amplitude. The period must be at least 2, or the
    // division is by zero.
    for (int i = 0; i < length; ++i)
        s.channels[0][(size_t) i] = s.channels[1][(size_t) i] = (i / (period / 2)) % 2 == 0 ? amplitude : -amplitude;

    return s;
}

// ASSERT_TRUE returns from this helper only, so the first bad sample ends the scan and the calling
// test carries on with its next case.
void expectFinite (const StereoSignal& s, const std::string& what)
{
    for (int c = 0; c < 2; ++c)
        for (auto v : s.channels[c])
            ASSERT_TRUE (std::isfinite (v)) << what;
}

// Every parameter at its minimum (or maximum), switches included.
void setEveryParameterTo (ProcessorUnderTest& p, float normalised)
{
    // setValueNotifyingHost takes a value from 0 to 1, so 0 and 1 reach the ends of a range
    // without this loop knowing its units.
    for (auto* parameter : p.processor.getParameters())
        parameter->setValueNotifyingHost (normalised);
}
} // namespace

TEST (ExtremeInput, OutputStaysFiniteWhateverComesIn)
{
    constexpr int length = 6000;

    struct Case { const char* name; StereoSignal input; };
    // Both +48 dB gains together multiply by about 63000, so 1e30 grows to roughly 6e34, far below
    // the double limit of 1.8e308: the gains alone cannot overflow. The denormal pair spans the
    // smallest double above zero and a value just under the smallest normal one.
    const Case inputs[] = {
        { "1e30 and -1e30", constantSignal (length, 1.0e30, -1.0e30) },
        { "denormals", constantSignal (length, 4.9e-324, -2.2e-308) },
        { "full-scale square", squareWave (length, 1.0, 64) },
    };

    struct Setting { const char* name; std::function<void (ProcessorUnderTest&)> apply; };
    const Setting settings[] = {
        { "defaults", [] (ProcessorUnderTest&) {} },
        { "+48 dB into tangent-20 knots", [] (ProcessorUnderTest& p)
          {
              p.set ("Input-Gain_ch0", 48.0f);
              p.set ("Output-Gain_ch0", 48.0f);
              p.set ("Oversampling", 5.0f);

              for (int knot = 1; knot <= 15; ++knot)
              {
                  // The sign alternates from knot to knot (-20 at knot 1, +20 at knot 2), so
                  // neighbouring tangents pull the curve in opposite directions.
                  p.set ("enabled_k" + juce::String (knot), 1.0f);
                  p.set ("Tangent_k" + juce::String (knot) + "_ch0", knot % 2 == 0 ? 20.0f : -20.0f);
              }
          } },
        { "every parameter at its minimum", [] (ProcessorUnderTest& p) { setEveryParameterTo (p, 0.0f); } },
        { "every parameter at its maximum", [] (ProcessorUnderTest& p) { setEveryParameterTo (p, 1.0f); } },
        { "maximum, linear phase off", [] (ProcessorUnderTest& p) { setEveryParameterTo (p, 1.0f); p.set ("Linear-Phase-Oversampling", 0.0f); } },
    };

    for (const auto& setting : settings)
        for (const auto& input : inputs)
        {
            // A new processor for each pairing keeps filter or smoother state left by one extreme
            // input from reaching the next.
            ProcessorUnderTest p;
            setting.apply (p);
            p.prepare (44100.0, 512);
            const auto what = std::string (setting.name) + ", " + input.name;
            expectFinite (p.process (input.input, { 512, 100, 7 }), what);

            for (const auto& meter : p.processor.gainMeterDb)
                EXPECT_TRUE (std::isfinite (meter.load())) << what;
        }
}

TEST (ExtremeInput, DenormalRunsDecayToExactZeros)
{
    // After loud material the filter tails and smoothers must reach true zeros, not linger as
    // denormals (which cost a hundred times more on many processors).
    ProcessorUnderTest p;
    p.set ("Oversampling", 3.0f);
    p.set ("Wet_ch0", 50.0f);
    p.prepare (48000.0, 512);

    auto input = squareWave (48000, 0.9, 100);
    // resize appends zeros after the loud second, which leaves two seconds of silence at 48 kHz
    // for the tails to die away.
    input.channels[0].resize (48000 * 3, 0.0);
    input.channels[1].resize (48000 * 3, 0.0);
    const auto output = p.process (input, 512);

    // The comparison is exact on purpose: a leftover of 1e-310 would pass a tolerance but fails
    // here.
    for (int c = 0; c < 2; ++c)
        for (size_t i = output.channels[c].size() - 4096; i < output.channels[c].size(); ++i)
            ASSERT_EQ (output.channels[c][i], 0.0) << "sample " << i;
}
