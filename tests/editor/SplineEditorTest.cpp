// The curve view at the editor's size (482 x 482, X and Y from -2 to 2): the mapping, the grid,
// every mouse gesture with its constants, and the curve it draws.

#include "editor/EditorTestSupport.h"
#include "editor/SplineEditor.h"
#include "processor/WavelithAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace wavelith;
using namespace wavelith::test;
using DragMode = SplineEditor::DragMode;

// Counts what the host sees of a parameter's change gestures.
struct GestureObserver : juce::AudioProcessorParameter::Listener
{
    explicit GestureObserver (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureObserver() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0;
};

class SplineEditorTest : public testing::Test
{
protected:
    SplineEditorTest() { view.setSize (482, 482); }

    juce::AudioProcessorValueTreeState& state() { return *processor.parameters.valueTreeState; }
    float plain (const juce::String& id) { return state().getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float plainValue)
    {
        auto* p = state().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        view.mouseDown (mouseEvent (view, at, at, mods));
    }

    void doubleClick (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        view.mouseDoubleClick (mouseEvent (view, at, at, mods, 2));
    }

    // The curve of a channel at the pixel column whose x is nearest, after a paint.
    struct Sample
    {
        double x, y;
    };

    Sample curveNear (int channel, double x)
    {
        snapshot (view);
        const auto& xs = view.getSampleXs();
        size_t best = 0;
        for (size_t i = 1; i < xs.size(); ++i)
            if (std::abs (xs[i] - x) < std::abs (xs[best] - x))
                best = i;
        return { xs[best], view.getSampleYs (channel)[best] };
    }

    double curveAt (int channel, double x) { return curveNear (channel, x).y; }

    WavelithAudioProcessor processor;
    ParameterHub hub { *processor.parameters.valueTreeState };
    KnotSelection selection { SplineParameters::numKnots };
    SplineEditor view { *processor.parameters.spline, hub, &processor.parameters.symmetry, selection };
    const juce::Point<float> knot8 { 241.0f, 241.0f }; // (0, 0), index 7
};

//==============================================================================
TEST_F (SplineEditorTest, ValuesMapToPixelsAndBack)
{
    EXPECT_EQ (view.getKnotPosition (7, 0), knot8);
    EXPECT_EQ (view.getKnotPosition (7, 1), knot8);

    const std::pair<float, float> table[] = { { -2.0f, 0.0f }, { -1.0f, 120.5f }, { 0.0f, 241.0f }, { 1.5f, 421.75f }, { 2.0f, 482.0f } };

    for (auto [value, pixel] : table)
    {
        EXPECT_FLOAT_EQ (view.xToPixel (value), pixel);
        EXPECT_FLOAT_EQ (view.yToPixel (value), 482.0f - pixel);
        EXPECT_NEAR (view.pixelToX (pixel), value, 1.0e-5);
        EXPECT_NEAR (view.pixelToY (482.0f - pixel), value, 1.0e-5);
    }

    EXPECT_FLOAT_EQ (view.pixelToX (-50.0f), -2.0f) << "clamped to the range";
    EXPECT_FLOAT_EQ (view.pixelToY (-50.0f), 2.0f);
}

TEST_F (SplineEditorTest, TheGridHasSevenLinesPerAxisEveryHalfUnit)
{
    const auto image = snapshot (view);
    const auto isGridGrey = [] (juce::Colour c) { return c.getRed() > 12 && c.getRed() == c.getGreen() && c.getGreen() == c.getBlue(); };

    // Along a row and a column that cross no label, no knot and no other line; the curve
    // (blue and red) is no grey.
    std::vector<int> columns, rows;
    for (int i = 0; i < 482; ++i)
    {
        if (isGridGrey (image.getPixelAt (i, 330)) && (columns.empty() || columns.back() != i - 1))
            columns.push_back (i);
        if (isGridGrey (image.getPixelAt (330, i)) && (rows.empty() || rows.back() != i - 1))
            rows.push_back (i);
    }

    // -1.5 .. 1.5 sit at 60.25 * k; the line at -2 falls on the edge and is not drawn.
    // (The line at exactly 241 covers half of pixels 240 and 241.)
    EXPECT_EQ (columns, (std::vector<int> { 60, 120, 180, 240, 301, 361, 421 }));
    EXPECT_EQ (rows, (std::vector<int> { 60, 120, 180, 240, 301, 361, 421 }));
}

TEST_F (SplineEditorTest, APressNearAKnotMovesItToTheMouse)
{
    GestureObserver xGestures (*state().getParameter ("X_k8_ch0"));
    GestureObserver yGestures (*state().getParameter ("Y_k8_ch0"));

    drag (view, knot8 + juce::Point<float> (6.0f, -5.0f), { 300.0f, 150.0f });

    EXPECT_EQ (view.getDragMode(), DragMode::moveKnot);
    EXPECT_EQ (view.getSelectedKnot(), 7);
    EXPECT_NEAR (plain ("X_k8_ch0"), -2.0f + 4.0f * 300.0f / 482.0f, 1.0e-4);
    EXPECT_NEAR (plain ("Y_k8_ch0"), -2.0f + 4.0f * (482.0f - 150.0f) / 482.0f, 1.0e-4);
    EXPECT_EQ (plain ("X_k8_ch1"), 0.0f);
    EXPECT_EQ (xGestures.begins, 1);
    EXPECT_EQ (xGestures.ends, 1);
    EXPECT_EQ (yGestures.begins, 1);
    EXPECT_EQ (yGestures.ends, 1);

    // Only the ranges limit a knot.
    drag (view, view.getKnotPosition (7, 0), { -100.0f, 900.0f });
    EXPECT_EQ (plain ("X_k8_ch0"), -2.0f);
    EXPECT_EQ (plain ("Y_k8_ch0"), -2.0f);
}

TEST_F (SplineEditorTest, TangentAndSmoothnessHandles)
{
    set ("Tangent_k8_ch0", 0.0f);

    struct Case
    {
        juce::Point<float> press, release;
        DragMode mode;
        const char* parameter;
        float before, after;
    };

    // With tangent 0 the tangent handles sit 20 pixels left and right of the knot and the
    // smoothness handle 20 pixels below it.
    const Case cases[] = {
        { { 261.0f, 241.0f }, { 261.0f, 141.0f }, DragMode::tangentRight, "Tangent_k8_ch0", 0.0f, 3.0625f },
        { { 221.0f, 241.0f }, { 221.0f, 341.0f }, DragMode::tangentLeft, "Tangent_k8_ch0", 0.0f, 3.0625f },
        { { 241.0f, 261.0f }, { 341.0f, 261.0f }, DragMode::smoothnessHandle, "Smoothness_k8_ch0", 0.2f, 0.7f },
        { { 241.0f, 261.0f }, { 341.0f, 261.0f }, DragMode::smoothnessHandle, "Smoothness_k8_ch0", 0.7f, 1.0f },
    };

    for (const auto& c : cases)
    {
        set (c.parameter, c.before);
        drag (view, c.press, c.release);
        EXPECT_EQ (view.getDragMode(), c.mode) << c.parameter;
        EXPECT_NEAR (plain (c.parameter), c.after, 0.006) << c.parameter; // snapped to steps of 0.01
        set ("Tangent_k8_ch0", 0.0f);
    }
}

TEST_F (SplineEditorTest, AltOrTheRightButtonPicksChannelOne)
{
    const std::pair<juce::ModifierKeys, int> cases[] = {
        { juce::ModifierKeys::leftButtonModifier, 0 },
        { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier, 1 },
        { juce::ModifierKeys::rightButtonModifier, 1 },
    };

    for (auto [mods, channel] : cases)
    {
        set ("X_k8_ch0", 0.0f);
        set ("X_k8_ch1", 0.0f);
        drag (view, knot8, knot8 + juce::Point<float> (30.1f, 0.0f), mods);

        EXPECT_EQ (view.getEditChannel(), channel);
        EXPECT_NEAR (plain (channel == 0 ? "X_k8_ch0" : "X_k8_ch1"), 0.25f, 1.0e-3);
        EXPECT_EQ (plain (channel == 0 ? "X_k8_ch1" : "X_k8_ch0"), 0.0f);
    }
}

TEST_F (SplineEditorTest, ADoubleClickReachesTwiceAsFarAsAPress)
{
    const auto fifteenAway = knot8 + juce::Point<float> (0.0f, -15.0f);

    press (fifteenAway);
    EXPECT_EQ (view.getDragMode(), DragMode::pan) << "a press 15 pixels away grabs nothing";

    doubleClick (fifteenAway);
    EXPECT_EQ (plain ("enabled_k8"), 0.0f) << "channel 0: enable";

    doubleClick (fifteenAway, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    EXPECT_EQ (plain ("linked_k8"), 0.0f) << "channel 1: link";
    EXPECT_EQ (plain ("enabled_k8"), 0.0f);

    doubleClick (knot8 + juce::Point<float> (0.0f, -21.0f));
    EXPECT_EQ (plain ("enabled_k8"), 0.0f) << "beyond the reach";

    // A disabled knot can still be grabbed and switched on again.
    doubleClick (knot8);
    EXPECT_EQ (plain ("enabled_k8"), 1.0f);
    drag (view, view.getKnotPosition (0, 0), { 60.0f, 400.0f });
    EXPECT_EQ (view.getSelectedKnot(), 0);
    EXPECT_NEAR (plain ("X_k1_ch0"), -2.0f + 4.0f * 60.0f / 482.0f, 1.0e-4);
}

TEST_F (SplineEditorTest, TheWheelZoomsAroundTheMouseAndPanningStaysInThePicture)
{
    const juce::Point<float> mouse (100.0f, 300.0f);
    const auto xUnder = view.pixelToX (mouse.x), yUnder = view.pixelToY (mouse.y);

    view.mouseWheelMove (mouseEvent (view, mouse), juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
    EXPECT_FLOAT_EQ (view.getZoom().x, 1.25f);
    EXPECT_FLOAT_EQ (view.getZoom().y, 1.25f);
    EXPECT_NEAR (view.pixelToX (mouse.x), xUnder, 1.0e-4);
    EXPECT_NEAR (view.pixelToY (mouse.y), yUnder, 1.0e-4);

    for (int i = 0; i < 5; ++i)
        view.mouseWheelMove (mouseEvent (view, mouse), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_EQ (view.getZoom(), juce::Point<float> (1.0f, 1.0f));
    EXPECT_EQ (view.getPan(), juce::Point<float> (0.0f, 0.0f));

    // At zoom 2 the picture is 964 pixels: the pan stays within 0..482 on both axes.
    view.mouseMagnify (mouseEvent (view, { 241.0f, 241.0f }), 2.0f);
    EXPECT_EQ (view.getPan(), juce::Point<float> (241.0f, 241.0f));

    const juce::Point<float> emptySpace (400.0f, 60.0f);
    drag (view, emptySpace, emptySpace + juce::Point<float> (-1000.0f, -1000.0f));
    EXPECT_EQ (view.getDragMode(), DragMode::pan);
    EXPECT_EQ (view.getPan(), juce::Point<float> (482.0f, 0.0f));

    view.setSize (482, 482);
    view.resized(); // a resize resets the view
    EXPECT_EQ (view.getZoom(), juce::Point<float> (1.0f, 1.0f));
}

//==============================================================================
TEST_F (SplineEditorTest, TheCurveIsTheOneTheProcessorIsHeadingFor)
{
    // The default knots lie on the identity.
    for (const auto x : { -1.9, -0.5, 0.0, 0.7, 1.9 })
    {
        const auto sample = curveNear (0, x);
        EXPECT_NEAR (sample.y, sample.x, 1.0e-6);
    }

    // A linked knot takes channel 0's values on both channels; unlinked, channel 1 its own.
    set ("Y_k10_ch0", 0.8f);
    set ("Y_k10_ch1", 0.1f);
    EXPECT_NEAR (curveAt (0, 0.5), 0.8, 0.02);
    EXPECT_NEAR (curveAt (1, 0.5), 0.8, 0.02);

    set ("linked_k10", 0.0f);
    EXPECT_NEAR (curveAt (1, 0.5), 0.1, 0.02);

    // No knot enabled: the signal passes unshaped.
    for (const auto id : { "enabled_k8", "enabled_k10", "enabled_k12" })
        set (id, 0.0f);
    const auto sample = curveNear (1, 1.2);
    EXPECT_EQ (sample.y, sample.x);
}

TEST_F (SplineEditorTest, SymmetryMirrorsTheCurveAndFollowsItsLink)
{
    set ("enabled_k10", 0.0f);
    set ("enabled_k12", 0.0f);
    set ("X_k8_ch0", 0.5f);
    set ("Y_k8_ch0", -0.3f);

    EXPECT_NEAR (curveAt (0, 0.5), -0.3, 0.01);
    EXPECT_NEAR (curveAt (0, -0.5), 0.3, 0.01);

    // Channel 1 is symmetric through the linked switch; unlinking it redraws at once.
    set ("Symmetry_ch1", 0.0f);
    EXPECT_NEAR (curveAt (1, -0.5), 0.3, 0.01);

    set ("Symmetry_is_linked", 0.0f);
    EXPECT_NEAR (curveAt (1, -0.5), -1.3, 0.01) << "the single knot's tangent line";
    EXPECT_NEAR (curveAt (0, -0.5), 0.3, 0.01);
}

TEST_F (SplineEditorTest, KnotsShowOverTheKnotPanelAreaDimmedWhenDisabled)
{
    const auto ring = [this] (int knotIndex)
    {
        return knotRingBlue (snapshot (view), view.getKnotPosition (knotIndex, 0).toInt());
    };

    // The real mouse is nowhere near: an area covering everything stands in for it.
    view.setKnotPanelArea ({ -100000, -100000, 200000, 200000 });

    const auto disabled = ring (0);
    set ("enabled_k1", 1.0f);
    const auto enabled = ring (0);

    EXPECT_GT (enabled, 100);
    EXPECT_GT (disabled, 10);
    EXPECT_LT (disabled, enabled * 2 / 3);

    view.setKnotPanelArea ({});
    EXPECT_GT (ring (0), 100) << "the selected knot stays";
    selection.select (7);
    EXPECT_LT (ring (0), 10) << "the others hide while the mouse is elsewhere";
}
} // namespace
