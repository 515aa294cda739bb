// The A|B switch and its copy buttons in a real editor window: both sets restored exactly, the
// session's oversampling left alone, and every switch or copy one undo step.

#include "editor/EditorTestSupport.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "parameters/PlainParameterValue.h"
#include "presets/FactoryPresets.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace wavelith;
using namespace wavelith::test;
using Slot = ABComparison::Slot;

class ABSwitchTest : public testing::Test
{
protected:
    ABSwitchTest() { dispatchPendingMessages(); }

    std::vector<float> values()
    {
        std::vector<float> result;

        for (auto* parameter : processor.getParameters())
            result.push_back (wavelith::readPlainValue (*static_cast<juce::RangedAudioParameter*> (parameter)));

        return result;
    }

    // The values of the parameters the sets hold, as ABComparison::getValues gives them.
    std::vector<float> comparedValues()
    {
        std::vector<float> result;

        for (auto* parameter : processor.abComparison.getParameters())
            result.push_back (wavelith::readPlainValue (*parameter));

        return result;
    }

    float plain (const juce::String& id) { return wavelith::readPlainValue (*processor.parameters.valueTreeState->getParameter (id)); }

    void set (const juce::String& id, float plainValue)
    {
        wavelith::setPlainValueAsGesture (*processor.parameters.valueTreeState->getParameter (id), plainValue);
    }

    void click (Slot slot)
    {
        screen.click (content().abSwitch.getSlotButton (slot));
        dispatchPendingMessages();
    }

    void copyInto (Slot slot)
    {
        screen.click (content().abSwitch.getCopyButton (slot));
        dispatchPendingMessages();
    }

    void dragKnot (juce::Point<float> from, float toY)
    {
        screen.drag (content().splineEditor, from, { from.x, toY });
    }

    bool isLit (Slot slot) { return content().abSwitch.getSlotButton (slot).getToggleState(); }

    WavelithAudioProcessorEditor::Content& content() { return editor.getContent(); }

    WavelithAudioProcessor processor;
    WavelithAudioProcessorEditor editor { processor };
    OnScreen screen { editor };
};

TEST_F (ABSwitchTest, SwitchingRestoresBothSetsExactlyAndLeavesTheOversamplingAlone)
{
    const auto defaults = values();
    EXPECT_TRUE (isLit (Slot::a));
    EXPECT_FALSE (isLit (Slot::b));

    // A: knot 8 dragged up, a knob value, and the session's oversampling.
    dragKnot ({ 241.0f, 241.0f }, 120.0f);
    set ("Wet_ch0", 37.0f);
    set ("Oversampling", 3.0f);
    set ("Linear-Phase-Oversampling", 1.0f);
    const auto setA = values();

    click (Slot::b);
    EXPECT_TRUE (isLit (Slot::b));
    EXPECT_FALSE (isLit (Slot::a));
    auto expectedB = defaults;
    expectedB[2] = 3.0f; // the oversampling pair stays
    expectedB[3] = 1.0f;
    EXPECT_EQ (values(), expectedB);

    // B: knot 10 (at 0.5) dragged down, another knob.
    dragKnot ({ 301.25f, 180.75f }, 300.0f);
    set ("Input-Gain_ch1", -7.25f);
    const auto setB = values();
    EXPECT_NE (setB, expectedB);

    click (Slot::a);
    EXPECT_EQ (values(), setA);
    click (Slot::b);
    EXPECT_EQ (values(), setB);
    click (Slot::b);
    EXPECT_EQ (values(), setB) << "clicking the lit set changes nothing";
}

TEST_F (ABSwitchTest, EverySwitchAndCopyIsOneUndoStep)
{
    auto& history = processor.editHistory;
    set ("Wet_ch0", 20.0f);
    const auto setA = values();
    const auto comparedA = comparedValues();

    click (Slot::b);
    const auto defaults = values();
    const auto comparedDefaults = comparedValues();
    EXPECT_EQ (history.getNumUndoSteps(), 2);
    EXPECT_EQ (history.getUndoName(), "Switch to B");

    history.undo();
    EXPECT_EQ (values(), setA);
    dispatchPendingMessages();
    EXPECT_TRUE (isLit (Slot::a)) << "undo switches back";
    EXPECT_EQ (processor.abComparison.getValues (Slot::b), comparedDefaults);

    history.redo();
    EXPECT_EQ (values(), defaults);
    EXPECT_EQ (processor.abComparison.getActiveSlot(), Slot::b);

    // Into the active set: the parameters change.
    copyInto (Slot::b);
    EXPECT_EQ (values(), setA);
    EXPECT_EQ (history.getUndoName(), "Copy A to B");
    history.undo();
    EXPECT_EQ (values(), defaults);

    // Into the inactive set: only the stored set changes.
    copyInto (Slot::a);
    EXPECT_EQ (values(), defaults);
    EXPECT_EQ (processor.abComparison.getValues (Slot::a), comparedDefaults);
    EXPECT_EQ (history.getUndoName(), "Copy B to A");
    history.undo();
    EXPECT_EQ (processor.abComparison.getValues (Slot::a), comparedA);

    // A copy of equal sets is no step at all.
    const auto steps = history.getNumUndoSteps();
    click (Slot::a);
    copyInto (Slot::b);
    copyInto (Slot::b);
    EXPECT_EQ (history.getNumUndoSteps(), steps + 2);
}

TEST_F (ABSwitchTest, EachSetShowsItsOwnPresetAndMark)
{
    const auto shown = [this] { return content().presetStrip.getShownName(); };
    auto& presets = content().presetManager;
    const auto other = FactoryPresets::getAll().back().name;
    ASSERT_NE (other, "Tape Soft Clip");

    // A fresh instance's sets are both Init, each with its own mark.
    click (Slot::b);
    set ("Wet_ch0", 20.0f);
    dispatchPendingMessages();
    EXPECT_EQ (shown(), "Init *");
    click (Slot::a);
    EXPECT_EQ (shown(), "Init");
    click (Slot::b);
    EXPECT_EQ (shown(), "Init *") << "B is still Init, changed";
    click (Slot::a);

    presets.load (*FactoryPresets::find ("Tape Soft Clip"));
    dispatchPendingMessages();
    EXPECT_EQ (shown(), "Tape Soft Clip");

    click (Slot::b);
    EXPECT_EQ (shown(), "Init *") << "B still holds the changed settings the plug-in opened with";

    presets.load (*FactoryPresets::find (other));
    set ("Wet_ch0", 20.0f);
    dispatchPendingMessages();
    EXPECT_EQ (shown(), other + " *");

    click (Slot::a);
    EXPECT_EQ (shown(), "Tape Soft Clip") << "A's name, unmodified";
    click (Slot::b);
    EXPECT_EQ (shown(), other + " *") << "B's name and mark";

    // Undoing the switch brings A's name back with A's values; a copy takes the name along.
    processor.editHistory.undo();
    dispatchPendingMessages();
    EXPECT_EQ (shown(), "Tape Soft Clip");
    copyInto (Slot::b);
    click (Slot::b);
    EXPECT_EQ (shown(), "Tape Soft Clip");
}
} // namespace
