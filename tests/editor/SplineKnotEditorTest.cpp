// The knot panel with its curve view, sharing one selection as in the editor: selection both
// ways, the rebuilt knob panels, and the panel's layout at the editor's size.

#include "editor/EditorTestSupport.h"
#include "editor/SplineEditor.h"
#include "editor/SplineKnotEditor.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace wavelith;
using namespace wavelith::test;

// Puts a knob panel and a curve view on one processor, one parameter hub and one knot selection,
// then acts on one side and reads the result on the other. Choices made in the selector or by the
// mouse become a knot index in the shared selection, and the panel shows that knot's parameters.
// Knobs and buttons write to the processor's parameters, which the tests read back as plain
// values. After a choice in the selector or the curve view, pending messages have to be dispatched
// before both sides are compared.
class SplineKnotEditorTest : public testing::Test
{
protected:
    SplineKnotEditorTest()
    {
        view.setSize (482, 482);
        panel.setSize (488, 128);
        dispatchPendingMessages();
    }

    juce::AudioProcessorValueTreeState& state() { return *processor.parameters.valueTreeState; }
    float plain (const juce::String& id) { return state().getRawParameterValue (id)->load(); }

    // setValueNotifyingHost() takes a value from 0 to 1, so the plain value goes through the
    // parameter's own range first.
    void set (const juce::String& id, float plainValue)
    {
        auto* p = state().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // Fetch the knob anew after a change of selection: the knob panels are rebuilt then, and an
    // older reference would dangle. Controls count X, Y, Tangent, Smoothness from 0.
    juce::Slider& knob (int control, int channel) { return panel.getKnotControl (control)->getControl (channel).getControl(); }

    // Declared first and so destroyed last, because the members below hold references into it.
    WavelithAudioProcessor processor;
    ParameterHub hub { state() };
    // Starts on index 7, which is knot 8 in parameter names such as "X_k8_ch0".
    KnotSelection selection { SplineParameters::numKnots, 7 };
    SplineEditor view { *processor.parameters.spline, hub, &processor.parameters.symmetry, selection };
    SplineKnotEditor panel { *processor.parameters.spline, hub, "Mid-Side", selection };
};

TEST_F (SplineKnotEditorTest, LayoutAtTheEditorsSize)
{
    EXPECT_EQ (panel.getSelectedKnotLabel().getBounds(), juce::Rectangle<int> (0, 0, 106, 32));
    EXPECT_EQ (panel.getKnotSelector().getBounds(), juce::Rectangle<int> (106, 3, 60, 25));
    EXPECT_EQ (panel.getActiveButton().getControl().getBounds(), juce::Rectangle<int> (190, 0, 149, 32));
    EXPECT_EQ (panel.getLinkedButton().getControl().getBounds(), juce::Rectangle<int> (339, 0, 149, 32));
    EXPECT_EQ (panel.getChannelLabels().getBounds(), juce::Rectangle<int> (0, 32, 40, 96));

    // The controls start 111 pixels apart but are 112 wide, so neighbours share one pixel column:
    // the first covers 39 to 150, the second starts at 150.
    const int xs[] = { 39, 150, 261, 372 };
    const char* names[] = { "X", "Y", "Tangent", "Smoothness" };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (panel.getKnotControl (i)->getBounds(), juce::Rectangle<int> (xs[i], 32, 112, 96));
        EXPECT_EQ (panel.getKnotControl (i)->getLabel().getText(), names[i]);
        EXPECT_EQ (panel.getKnotControl (i)->getLinkToggle(), nullptr);
    }

    EXPECT_EQ (panel.getActiveButton().getControl().getButtonText(), "Knot is Active");
    EXPECT_EQ (panel.getLinkedButton().getControl().getButtonText(), "Knot is Linked");
    EXPECT_EQ (panel.getKnotSelector().getNumItems(), 15);
    EXPECT_EQ (panel.getKnotSelector().getItemText (14), "15");
}

TEST_F (SplineKnotEditorTest, BothViewsShowTheSelectedKnot)
{
    EXPECT_EQ (panel.getSelectedKnot(), 7);
    // Selector ids are the knot index plus one, since a JUCE combo box uses id 0 for no selection.
    EXPECT_EQ (panel.getKnotSelector().getSelectedId(), 8);
    EXPECT_EQ (view.getSelectedKnot(), 7);
    EXPECT_TRUE (panel.getActiveButton().getControl().getToggleState());
}

TEST_F (SplineKnotEditorTest, ChoosingInTheSelectorSelectsTheKnotInTheCurveView)
{
    // A combo box delivers sendNotification asynchronously, so the selection changes only once
    // messages are dispatched.
    panel.getKnotSelector().setSelectedId (3, juce::sendNotification);
    dispatchPendingMessages();

    EXPECT_EQ (panel.getSelectedKnot(), 2);
    EXPECT_EQ (view.getSelectedKnot(), 2);
    EXPECT_EQ (knob (0, 0).getValue(), plain ("X_k3_ch0"));
    EXPECT_FALSE (panel.getActiveButton().getControl().getToggleState()) << "knot 3 starts disabled";

    // Ticking "Knot is Active" enables it.
    panel.getActiveButton().getControl().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plain ("enabled_k3"), 1.0f);

    // No selection in the selector selects nothing.
    panel.getKnotSelector().setSelectedId (0, juce::sendNotification);
    dispatchPendingMessages();
    EXPECT_EQ (panel.getSelectedKnot(), 2);
}

TEST_F (SplineKnotEditorTest, PickingAKnotInTheCurveViewSelectsItHere)
{
    const auto knot10 = view.getKnotPosition (9, 0);
    // Press and release at the same point pick the knot without moving it.
    drag (view, knot10, knot10);
    dispatchPendingMessages();

    EXPECT_EQ (panel.getSelectedKnot(), 9);
    EXPECT_EQ (panel.getKnotSelector().getSelectedId(), 10);
    EXPECT_EQ (view.getSelectedKnot(), 9);

    // Picking it again leaves the knob panels as they are.
    auto* before = panel.getKnotControl (2);
    drag (view, knot10, knot10);
    dispatchPendingMessages();
    EXPECT_EQ (panel.getKnotControl (2), before);
}

TEST_F (SplineKnotEditorTest, LinkedTangentKnobsMoveTogetherUntilUnlinked)
{
    // Channel 1 gets a value of its own while linked, to show later that linking hides it without
    // overwriting it.
    set ("Tangent_k8_ch1", -2.0f);

    // While linked, channel 1's knob writes to channel 0's parameter.
    knob (2, 1).setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (plain ("Tangent_k8_ch0"), 4.0f);
    EXPECT_EQ (knob (2, 0).getValue(), 4.0);
    EXPECT_EQ (plain ("Tangent_k8_ch1"), -2.0f);

    panel.getLinkedButton().getControl().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (plain ("linked_k8"), 0.0f);
    // Unlinked, the same knob shows channel 1's stored -2 again.
    EXPECT_EQ (knob (2, 1).getValue(), -2.0);

    knob (2, 1).setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (plain ("Tangent_k8_ch1"), 1.5f);
    EXPECT_EQ (plain ("Tangent_k8_ch0"), 4.0f);
}

TEST_F (SplineKnotEditorTest, TheStyleReachesEveryPanel)
{
    PanelStyle style;
    style.backgroundColour = juce::Colour (0x99000000);
    style.lineColour = juce::Colour (0xff7f7f7f);
    panel.setPanelStyle (style);

    EXPECT_EQ (panel.getChannelLabels().getPanelStyle().lineColour, style.lineColour);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.getKnotControl (i)->getPanelStyle().backgroundColour, style.backgroundColour);

    // A new selection rebuilds the knob panels in the same style.
    selection.select (4);
    EXPECT_EQ (panel.getKnotControl (0)->getPanelStyle().lineColour, style.lineColour);
}
} // namespace
