/*
 * Checks how a linked pair of parameters resolves its channels and how switches are read. A pair's
 * getChannel picks the source from the link switch at the moment of the call: while linked, both
 * channels lead to channel 0, and unlinking exposes channel 1's own parameter again. The knot
 * tests build on the same switches, whose last seen state each knot remembers so that a change can
 * be reported once.
 */
#include "processor/WavelithAudioProcessor.h"

#include <gtest/gtest.h>

using namespace wavelith;

namespace
{
void setPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}
} // namespace

TEST (Linking, LinkedPairsReadChannelZeroAndKeepChannelOne)
{
    WavelithAudioProcessor processor;
    auto& wet = processor.parameters.wet;

    // Channel 1 is written while linked, so the later read of 0 shows that the link redirects
    // reads without overwriting the stored value.
    setPlain (*wet.channels[1], 0.0f);
    EXPECT_EQ (wet.getChannel (0), wet.channels[0]);
    EXPECT_EQ (wet.getChannel (1), wet.channels[0]) << "linked: channel 1 follows channel 0";

    setPlain (*wet.isLinked.getParameter(), 0.0f);
    EXPECT_EQ (wet.getChannel (1), wet.channels[1]);
    EXPECT_EQ (wet.getChannel (1)->get(), 0.0f) << "channel 1 kept its own value while linked";
}

TEST (Linking, LinkedSymmetryAndKnotsFollowChannelZero)
{
    WavelithAudioProcessor processor;
    auto& symmetry = processor.parameters.symmetry;
    // The array counts from zero, so index 7 is the knot whose parameter IDs contain k8.
    auto& knot = processor.parameters.spline->knotParameters[7];

    // Compares the wrapped parameters rather than the wrappers; for knots the addresses of the
    // channel entries themselves are compared.
    EXPECT_EQ (symmetry.getChannel (1).getParameter(), symmetry.channels[0].getParameter());
    EXPECT_EQ (&knot.getChannel (1), &knot.channels[0]);

    setPlain (*knot.linked.getParameter(), 0.0f);
    setPlain (*symmetry.isLinked.getParameter(), 0.0f);
    EXPECT_EQ (&knot.getChannel (1), &knot.channels[1]);
    EXPECT_EQ (symmetry.getChannel (1).getParameter(), symmetry.channels[1].getParameter());
}

TEST (Linking, SwitchesReadBothParameterForms)
{
    juce::AudioParameterBool boolParameter (juce::ParameterID { "b", 0 }, "b", false);
    juce::AudioParameterFloat floatParameter (juce::ParameterID { "f", 0 }, "f",
                                              juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f), 0.0f);
    juce::AudioParameterFloat unsteppedParameter (juce::ParameterID { "u", 0 }, "u",
                                                  juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);

    WrappedBoolParameter asBool;
    // Just one of the wrapper's two pointers is set in each case, and the wrapper must read and
    // return whichever one it has.
    asBool.boolParameter = &boolParameter;
    EXPECT_FALSE (asBool.getValue());
    boolParameter = true;
    EXPECT_TRUE (asBool.getValue());
    EXPECT_EQ (asBool.getParameter(), &boolParameter);

    WrappedBoolParameter asFloat;
    asFloat.floatParameter = &floatParameter;
    EXPECT_FALSE (asFloat.getValue());
    floatParameter = 1.0f;
    EXPECT_TRUE (asFloat.getValue());
    EXPECT_EQ (asFloat.getParameter(), &floatParameter);

    // Anything but exactly 0 counts as on.
    WrappedBoolParameter unstepped;
    unstepped.floatParameter = &unsteppedParameter;
    // This range has no step, so 0.001 is kept as it is; a step of 1, as in the range above, would
    // snap it to 0.
    unsteppedParameter = 0.001f;
    EXPECT_TRUE (unstepped.getValue());
}

TEST (Linking, FirstFlagCheckReportsKnotsWithASwitchOn)
{
    WavelithAudioProcessor processor;
    auto& knots = processor.parameters.spline->knotParameters;

    // Fresh knots remember both switches as off; every knot starts linked.
    EXPECT_TRUE (knots[0].haveFlagsChanged (knots[0].read()));
    // The first check also stored the switches it was given, so asking is not free of side
    // effects: a second call with the same state reports no change.
    EXPECT_FALSE (knots[0].haveFlagsChanged (knots[0].read())) << "nothing changed since";

    setPlain (*knots[1].linked.getParameter(), 0.0f);
    EXPECT_FALSE (knots[1].haveFlagsChanged (knots[1].read())) << "both switches off, as remembered";

    // Just one switch differs from what is remembered, which is enough to report a change; both
    // current states are then stored, enabled as on and linked as off.
    setPlain (*knots[1].enabled.getParameter(), 1.0f);
    EXPECT_TRUE (knots[1].haveFlagsChanged (knots[1].read()));
    EXPECT_TRUE (knots[1].previousEnabled);
    EXPECT_FALSE (knots[1].previousLinked);
}
