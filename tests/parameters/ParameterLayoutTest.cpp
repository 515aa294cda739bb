/*
 * Holds the plug-in's parameters against one table of 166 expected rows from two sides: the
 * objects a newly built processor hands to the host, and the declarations returned by
 * WavelithParameters. Both comparisons walk the table by index, so position counts as much as
 * content. The other two tests write through `processor.parameters` and read back, which covers
 * choice indices, rounding to steps and limits.
 */
#include "processor/WavelithAudioProcessor.h"
#include "support/ParameterTable.h"

#include <gtest/gtest.h>

using namespace wavelith;

using wavelith::test::ParameterKind;

TEST (ParameterLayout, HostSeesEveryParameterInOrderWithItsRangeAndDefault)
{
    WavelithAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto expected = wavelith::test::expectedParameterTable();

    // One index reads both lists in the loop, so a wrong size has to end the test here.
    ASSERT_EQ (expected.size(), 166u);
    ASSERT_EQ (parameters.size(), 166);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        // The cast gives null for a parameter without a range, and the assertion below stops the
        // test before it is dereferenced. The trace counts from 1: i = 0 is reported as host index
        // 1.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        SCOPED_TRACE ("host index " + juce::String ((int) i + 1).toStdString() + ", " + row.id.toStdString());
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.id) << "the name is the ID";
        EXPECT_EQ (parameter->getLabel(), juce::String());
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());

        switch (row.kind)
        {
            case ParameterKind::boolean:  EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr); break;
            case ParameterKind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr); break;
            case ParameterKind::choice:   EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameter), nullptr); break;
        }

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // Defaults and values are held as 0 to 1 and must be converted first: in a linear range of
        // -48 to 48, 0.5 becomes 0. The current value equals the default because nothing has
        // written to this processor.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), row.defaultValue);
    }
}

TEST (ParameterLayout, OversamplingChoicesAreTheFactors)
{
    WavelithAudioProcessor processor;
    auto* order = processor.parameters.oversampling.order;

    EXPECT_EQ (order->choices, juce::StringArray ({ "1x", "2x", "4x", "8x", "16x", "32x" }));
    // Has to come before the loop, which overwrites the default.
    EXPECT_EQ (order->getIndex(), 0);

    for (int index = 0; index < 6; ++index)
    {
        *order = index;
        // AudioParameterChoice keeps getValue() private, so the call goes through the base class.
        // With six choices, index 3 is held as 3 / 5 = 0.6 and converts back to 3, the entry for
        // 2^3 = 8x.
        auto& asRanged = static_cast<juce::RangedAudioParameter&> (*order);
        EXPECT_FLOAT_EQ (asRanged.convertFrom0to1 (asRanged.getValue()), (float) index) << "plain value = index";
    }
}

TEST (ParameterLayout, ValuesSnapToTheirStepsAndLimits)
{
    WavelithAudioProcessor processor;
    auto& p = processor.parameters;

    struct Case { juce::AudioParameterFloat* parameter; float requested; float expected; };
    const Case cases[] = {
        { p.inputGain.channels[0], 48.0f, 48.0f },
        { p.inputGain.channels[0], -48.0f, -48.0f },
        { p.inputGain.channels[0], 60.0f, 48.0f },
        { p.outputGain.channels[1], 3.14159f, 3.14f },
        { p.wet.channels[0], 49.6f, 50.0f },
        { p.wet.channels[1], -5.0f, 0.0f },
        { p.smoothingTime, 12.4f, 12.0f },
        { p.smoothingTime, 1000.0f, 500.0f },
    };

    for (const auto& c : cases)
    {
        // The host call takes 0 to 1, hence the conversion. The tolerance absorbs float error from
        // the round trip yet stays far below the 0.01 that separates 3.14 from its neighbours.
        c.parameter->setValueNotifyingHost (c.parameter->convertTo0to1 (c.requested));
        EXPECT_NEAR (c.parameter->get(), c.expected, 1.0e-4f) << c.parameter->getParameterID();
    }
}

// What presets, A/B, the renderer and other formats read: the declarations say what the host
// sees, in its order, and only the session's own choices stay out of presets and A/B.
TEST (ParameterLayout, TheDeclarationsAreWhatTheHostSees)
{
    using Kind = ParameterDeclaration::Kind;
    const auto& declared = WavelithParameters::getDeclarations().inHostOrder;
    const auto expected = wavelith::test::expectedParameterTable();
    ASSERT_EQ (declared.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        const auto& declaration = *declared[i];
        SCOPED_TRACE (row.id.toStdString());

        EXPECT_EQ (declaration.id, row.id);
        EXPECT_FLOAT_EQ (declaration.range.start, row.minimum);
        EXPECT_FLOAT_EQ (declaration.range.end, row.maximum);
        EXPECT_FLOAT_EQ (declaration.range.interval, row.step);
        EXPECT_FLOAT_EQ (declaration.defaultValue, row.defaultValue);

        // A range of 0 to 1 in steps of 1 has just two values, so it is declared a toggle even
        // where the host's parameter is a float.
        const auto isSwitch = row.kind == ParameterKind::boolean || (row.minimum == 0.0f && row.maximum == 1.0f && row.step == 1.0f);
        EXPECT_EQ (declaration.kind, row.kind == ParameterKind::choice ? Kind::choice : (isSwitch ? Kind::toggle : Kind::continuous));
        EXPECT_EQ (declaration.isStepped(), row.kind == ParameterKind::choice || isSwitch);

        const auto isSessions = row.id == "Oversampling" || row.id == "Linear-Phase-Oversampling";
        EXPECT_EQ (declaration.inPresets, ! isSessions);
        EXPECT_EQ (declaration.inAB, ! isSessions);
    }

    struct TextCase { const ParameterDeclaration* declaration; float plain; const char* text; };
    const auto& d = WavelithParameters::getDeclarations();
    // Inputs are plain values: a choice takes its index, so 3 gives "8x".
    const TextCase texts[] = {
        { &d.oversampling, 3.0f, "8x" },
        { &d.linearPhase, 1.0f, "on" },
        { &d.midSide, 0.0f, "off" },
        { &d.inputGain.channels[0], -6.5f, "-6.50dB" },
        { &d.wet.channels[1], 50.0f, "50%" },
        { &d.smoothingTime, 20.0f, "20ms" },
        { &d.knots[0].channels[1].x, 0.25f, "0.2500" },
    };

    for (const auto& t : texts)
        EXPECT_EQ (t.declaration->toText (t.plain), t.text) << t.declaration->id;

    EXPECT_EQ (d.oversampling.getNumSteps(), 6);
    EXPECT_EQ (d.linearPhase.getNumSteps(), 2);
}
