// Parameter-bound widgets and the linked stereo panels: binding, re-binding on link changes from
// any thread, the panels' rows, and the channel labels that follow "Mid-Side".

#include "editor/Attached.h"
#include "editor/ChannelLabels.h"
#include "editor/EditorTestSupport.h"
#include "editor/LinkableControl.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace wavelith;
using namespace wavelith::test;

// Binds real widgets and panels to a processor's parameter state and checks both directions: what
// a parameter change shows, and which parameter a widget edit reaches. Several tests give the two
// channels different values first, so the number a knob shows tells which parameter it is bound
// to. On the test's own thread, set(), turn() and click() take effect before they return. After
// setFromOtherThread() the widgets still show the old state until dispatchPendingMessages() has
// run. Every test gets a fresh fixture, so parameters it does not set hold their defaults.
class LinkedControlsTest : public testing::Test
{
protected:
    juce::AudioProcessorValueTreeState& state() { return *processor.parameters.valueTreeState; }
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state().getParameter (id); }
    // Returns the value in the parameter's own units, so a Wet of 60 reads 60.0 and not its 0 to 1
    // form. The ID must exist: JUCE returns null for an unknown one, and neither this nor
    // parameter() checks.
    float plain (const juce::String& id) { return state().getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float plainValue)
    {
        auto& p = parameter (id);
        // The host-facing call takes a 0 to 1 value, so the plain one is converted first.
        // Listeners run on the calling thread, which is what setFromOtherThread() relies on.
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    void setFromOtherThread (const juce::String& id, float plainValue)
    {
        // Joining before returning means the change is complete and consecutive calls keep their
        // order, while the calling thread, blocked here, has no chance to run its message loop in
        // between.
        std::thread ([this, id, plainValue] { set (id, plainValue); }).join();
    }

    // Synchronous notification runs the slider's listeners inside setValue, so the parameter can
    // be checked on the next line.
    static void turn (juce::Slider& knob, double value) { knob.setValue (value, juce::sendNotificationSync); }
    static void click (juce::Button& button) { button.setToggleState (! button.getToggleState(), juce::sendNotificationSync); }

    WavelithAudioProcessor processor;
    juce::Component owner;
};

//==============================================================================
TEST_F (LinkedControlsTest, AnAttachedKnobShowsAndMovesItsParameterAndCanBeReBound)
{
    set ("Wet_ch1", 30.0f);
    auto knob = std::make_unique<AttachedSlider> (owner, state(), "Wet_ch0");
    auto& slider = knob->getControl();

    EXPECT_EQ (slider.getParentComponent(), &owner);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getValue(), 100.0);

    turn (slider, 60.0);
    EXPECT_EQ (plain ("Wet_ch0"), 60.0f);

    knob->attach ("Wet_ch1");
    EXPECT_EQ (slider.getValue(), 30.0) << "re-binding shows the new parameter at once";

    knob->attach ({}); // keeps the binding
    turn (slider, 20.0);
    // Only the current binding writes: channel 1 takes the 20, while channel 0 keeps the 60 from
    // before the re-binding.
    EXPECT_EQ (plain ("Wet_ch1"), 20.0f);
    EXPECT_EQ (plain ("Wet_ch0"), 60.0f);

    knob->attach ("No-Such-Parameter"); // bound to nothing
    turn (slider, 10.0);
    EXPECT_EQ (plain ("Wet_ch1"), 20.0f);

    knob.reset();
    EXPECT_EQ (owner.getNumChildComponents(), 0);
}

TEST_F (LinkedControlsTest, AnAttachedComboBoxNumbersItsItemsFromOne)
{
    AttachedComboBox box (owner, state(), "Oversampling", { "1x", "2x", "4x", "8x", "16x", "32x" });
    auto& combo = box.getControl();

    ASSERT_EQ (combo.getNumItems(), 6);
    EXPECT_EQ (combo.getItemId (0), 1);
    EXPECT_EQ (combo.getItemText (5), "32x");
    // Index 0 of the parameter is item ID 1, since JUCE uses ID 0 for no selection. So value 3
    // below selects ID 4, "8x", and choosing ID 5 stores 4.
    EXPECT_EQ (combo.getSelectedId(), 1);

    set ("Oversampling", 3.0f);
    EXPECT_EQ (combo.getText(), "8x");

    combo.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (plain ("Oversampling"), 4.0f);
}

TEST_F (LinkedControlsTest, WhileLinkedTheChannelOneKnobMovesChannelZero)
{
    set ("Wet_ch1", 25.0f);
    LinkableControl<AttachedSlider> wet (state(), "Wet", "Wet_is_linked", "Wet_ch0", "Wet_ch1", true);
    auto& knob0 = wet.getControl (0).getControl();
    auto& knob1 = wet.getControl (1).getControl();

    // Linked, knob 1 is bound to Wet_ch0: the 40 lands there and knob 0, bound to the same
    // parameter, follows.
    turn (knob1, 40.0);
    EXPECT_EQ (plain ("Wet_ch0"), 40.0f);
    EXPECT_EQ (plain ("Wet_ch1"), 25.0f) << "linking never copies";
    EXPECT_EQ (knob0.getValue(), 40.0);

    ASSERT_NE (wet.getLinkToggle(), nullptr);
    click (wet.getLinkToggle()->getControl()); // unlink with the panel's own toggle
    EXPECT_EQ (plain ("Wet_is_linked"), 0.0f);
    EXPECT_EQ (knob1.getValue(), 25.0) << "the knob jumps to the stored channel-1 value";

    // Turning again proves that the binding itself moved, not just the shown value: 70 goes to
    // channel 1 and channel 0 keeps its 40.
    turn (knob1, 70.0);
    EXPECT_EQ (plain ("Wet_ch1"), 70.0f);
    EXPECT_EQ (plain ("Wet_ch0"), 40.0f);
}

TEST_F (LinkedControlsTest, ALinkChangedOnAnotherThreadReBindsWithinOneMessageLoopCycle)
{
    set ("Input-Gain_ch1", -6.0f);
    LinkableControl<AttachedSlider> gain (state(), "Input Gain", "Input-Gain_is_linked", "Input-Gain_ch0", "Input-Gain_ch1", true);
    auto& knob1 = gain.getControl (1).getControl();
    ASSERT_EQ (knob1.getValue(), 0.0);

    // The link starts on. Off, on, off are three changes made before one dispatch, and the end
    // state, off, must decide the binding.
    setFromOtherThread ("Input-Gain_is_linked", 0.0f);
    setFromOtherThread ("Input-Gain_is_linked", 1.0f);
    setFromOtherThread ("Input-Gain_is_linked", 0.0f); // the latest wins
    EXPECT_EQ (knob1.getValue(), 0.0) << "components are not touched on the changing thread";
    dispatchPendingMessages();

    EXPECT_EQ (knob1.getValue(), -6.0);
    EXPECT_FALSE (gain.getLinkToggle()->getControl().getToggleState());

    turn (knob1, -3.0);
    EXPECT_EQ (plain ("Input-Gain_ch1"), -3.0f);
    EXPECT_EQ (plain ("Input-Gain_ch0"), 0.0f);
}

TEST_F (LinkedControlsTest, APanelWithoutALinkToggleStillFollowsTheLink)
{
    set ("Tangent_k3_ch1", 2.5f);
    // The link is off before the panel exists, so its constructor has to read the current state
    // rather than wait for a change.
    set ("linked_k3", 0.0f);
    LinkableControl<AttachedSlider> tangent (state(), "Tangent", "linked_k3", "Tangent_k3_ch0", "Tangent_k3_ch1", false);

    EXPECT_EQ (tangent.getLinkToggle(), nullptr);
    EXPECT_EQ (tangent.getHeight(), 90);
    EXPECT_EQ (tangent.getControl (1).getControl().getValue(), 2.5);

    // Linking on the message thread re-binds at once: knob 1 drops from its stored 2.5 to channel
    // 0's default of 1.
    set ("linked_k3", 1.0f);
    EXPECT_EQ (tangent.getControl (1).getControl().getValue(), 1.0);

    // Three 32-pixel rows at the knot panel's size: name, channel 0, channel 1.
    tangent.setSize (112, 96);
    EXPECT_NEAR (tangent.getControl (0).getControl().getBounds().getWidth(), 96, 1);
    EXPECT_EQ (tangent.getControl (0).getControl().getY(), 32);
    EXPECT_EQ (tangent.getControl (1).getControl().getY(), 64);
    EXPECT_EQ (tangent.getControl (1).getControl().getHeight(), 32);
}

TEST_F (LinkedControlsTest, PanelRowsAtTheEditorsSize)
{
    LinkableControl<AttachedSlider> wet (state(), "Wet", "Wet_is_linked", "Wet_ch0", "Wet_ch1", true);
    LinkableControl<AttachedToggleButton> symmetry (state(), "Symmetry", "Symmetry_is_linked", "Symmetry_ch0", "Symmetry_ch1");
    wet.setSize (112, 128);
    symmetry.setSize (112, 128);

    // Four 32-pixel rows: name, channel 0, channel 1, link. Fixed widths may come out a pixel
    // wider on JUCE 7.
    const auto expectRow = [] (juce::Component& c, int row, int width, int height)
    {
        const auto bounds = c.getBounds();
        EXPECT_NEAR (bounds.getWidth(), width, 1) << bounds.toString();
        EXPECT_NEAR (bounds.getCentreX(), 56, 1) << bounds.toString();
        EXPECT_EQ (bounds.getHeight(), height) << bounds.toString();
        // Row 1 centres on 48 and row 2 on 80. Checking the centre rather than the top lets a
        // 24-pixel tick box, with 4 pixels free above and below, pass the same test as a 32-pixel
        // knob.
        EXPECT_EQ (bounds.getCentreY(), row * 32 + 16) << bounds.toString();
    };

    expectRow (wet.getLabel(), 0, 96, 32);
    expectRow (wet.getControl (0).getControl(), 1, 96, 32);
    expectRow (wet.getControl (1).getControl(), 2, 96, 32);
    expectRow (wet.getLinkToggle()->getControl(), 3, 26, 32);

    expectRow (symmetry.getControl (0).getControl(), 1, 26, 24);
    expectRow (symmetry.getControl (1).getControl(), 2, 26, 24);
    expectRow (symmetry.getLinkToggle()->getControl(), 3, 26, 32);
    EXPECT_TRUE (symmetry.getControl (0).getControl().getButtonText().isEmpty());
}

TEST_F (LinkedControlsTest, ASymmetryPairReBindsItsTickBoxes)
{
    set ("Symmetry_ch1", 0.0f);
    LinkableControl<AttachedToggleButton> symmetry (state(), "Symmetry", "Symmetry_is_linked", "Symmetry_ch0", "Symmetry_ch1");
    auto& tick1 = symmetry.getControl (1).getControl();
    EXPECT_TRUE (tick1.getToggleState()) << "linked: shows channel 0";

    set ("Symmetry_is_linked", 0.0f);
    EXPECT_FALSE (tick1.getToggleState());
    EXPECT_FALSE (symmetry.getLinkToggle()->getControl().getToggleState());
}

//==============================================================================
TEST_F (LinkedControlsTest, ChannelLabelsFollowMidSide)
{
    ChannelLabels labels (state(), "Mid-Side", true);
    labels.setSize (40, 128);

    EXPECT_EQ (labels.getLabel (0).getText(), "Left");
    EXPECT_EQ (labels.getLabel (1).getText(), "Right");
    ASSERT_NE (labels.getLinkLabel(), nullptr);
    EXPECT_EQ (labels.getLinkLabel()->getText(), "Link");

    // Rows level with the panels beside them; the first row stays empty.
    EXPECT_EQ (labels.getLabel (0).getBounds(), juce::Rectangle<int> (0, 32, 40, 29));
    // Rows are 29 high with 4 pixels between them, a step of 33: 32, 65, 98. The last one ends at
    // 127, inside the 128-pixel column.
    EXPECT_EQ (labels.getLabel (1).getBounds(), juce::Rectangle<int> (0, 65, 40, 29));
    EXPECT_EQ (labels.getLinkLabel()->getBounds(), juce::Rectangle<int> (0, 98, 40, 29));

    set ("Mid-Side", 1.0f);
    EXPECT_EQ (labels.getLabel (0).getText(), "Mid");
    EXPECT_EQ (labels.getLabel (1).getText(), "Side");

    setFromOtherThread ("Mid-Side", 0.0f);
    EXPECT_EQ (labels.getLabel (0).getText(), "Mid") << "not touched on the other thread";
    dispatchPendingMessages();
    EXPECT_EQ (labels.getLabel (0).getText(), "Left");
}

TEST_F (LinkedControlsTest, MidSideRenamesTheRowsOfBothLabelColumnsInTheEditor)
{
    WavelithAudioProcessorEditor editor (processor);
    auto& content = editor.getContent();

    set ("Mid-Side", 1.0f);

    for (auto* labels : { &content.channelLabels, &content.knotEditor.getChannelLabels() })
    {
        EXPECT_EQ (labels->getLabel (0).getText(), "Mid");
        EXPECT_EQ (labels->getLabel (1).getText(), "Side");
    }

    // A column built without a link row returns null here, so callers must check before using it.
    EXPECT_EQ (content.knotEditor.getChannelLabels().getLinkLabel(), nullptr);
}
} // namespace
