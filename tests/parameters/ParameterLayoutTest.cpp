/*
 * Pins down the parameter set that a freshly built processor shows to the host. One test walks the
 * processor's list beside an expected table, row by row, so order counts as much as content. The
 * others write through the processor's typed parameter pointers and read the plain value back,
 * which exercises the conversion between plain and normalised values both ways. Each test builds
 * its own processor, so values written in one never reach another.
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

    // Both sizes are asserted before the loop because it indexes the processor's list by the
    // table's length.
    ASSERT_EQ (expected.size(), 166u);
    ASSERT_EQ (parameters.size(), 166);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        // The trace counts from 1, so i = 0 is reported as host index 1.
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
        // getDefaultValue and getValue are normalised to 0..1, so both are converted back before
        // being compared with the table's plain numbers.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), row.defaultValue);
    }
}

TEST (ParameterLayout, OversamplingChoicesAreTheFactors)
{
    WavelithAudioProcessor processor;
    auto* order = processor.parameters.oversampling.order;

    EXPECT_EQ (order->choices, juce::StringArray ({ "1x", "2x", "4x", "8x", "16x", "32x" }));
    EXPECT_EQ (order->getIndex(), 0);

    for (int index = 0; index < 6; ++index)
    {
        *order = index;
        // Read through the base class, because AudioParameterChoice makes its own getValue
        // override private.
        auto& asRanged = static_cast<juce::RangedAudioParameter&> (*order);
        // Six choices span 0 to 5, so index 3 is stored as 0.6 and must convert back to 3.
        EXPECT_FLOAT_EQ (asRanged.convertFrom0to1 (asRanged.getValue()), (float) index) << "plain value = index";
    }
}

TEST (ParameterLayout, ValuesSnapToTheirStepsAndLimits)
{
    WavelithAudioProcessor processor;
    auto& p = processor.parameters;

    struct Case { juce::AudioParameterFloat* parameter; float requested; float expected; };
    // Requests at a limit stay put and those beyond it clamp, as 60 does to 48. The rest round to
    // the nearest step: 3.14159 to 3.14, 49.6 to 50 and 12.4 to 12.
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
        c.parameter->setValueNotifyingHost (c.parameter->convertTo0to1 (c.requested));
        EXPECT_NEAR (c.parameter->get(), c.expected, 1.0e-4f) << c.parameter->getParameterID();
    }
}
