// The keyboard in a real editor window: the focus follows the click, knobs move by keys and the
// wheel in steps with Shift for fine ones, a burst of keys is one undo step, and every control
// says in its tooltip what it is.

#include "editor/EditorTestSupport.h"
#include "editor/KeySteps.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "presets/PresetApplication.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace wavelith;
using namespace wavelith::test;
using Editor = WavelithAudioProcessorEditor;

// Each fixture test opens an editor on a fresh processor, sends clicks, wheel turns and key
// presses through the OnScreen helper, and reads the result back from the parameter tree, the undo
// history or the view. SetUp has to make the window active before a test starts, because the focus
// checks depend on it. Within a test the presses build on one another, so most expected values are
// running totals, and the time between presses decides which of them share an undo step. The
// KeySteps test needs no window: it checks the step sizes that the other tests then meet as
// parameter changes.
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

juce::KeyPress key (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }

class KeyboardEditingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without a display no window can open. The skip leaves editor and screen null, which
        // TearDown copes with because resetting an empty pointer does nothing.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display (scripts/with-display.sh)";

        editor = std::make_unique<Editor> (processor);
        editor->setSize (660, 808); // design pixels are window pixels
        // Made after the size is set, since it works on the finished editor and refers to it from
        // here on.
        screen = std::make_unique<OnScreen> (*editor);

        // Only the window the window manager has made active takes the keyboard focus.
        for (int attempt = 0; attempt < 10 && ! juce::Process::isForegroundProcess(); ++attempt)
        {
            // Asks again on every attempt and then waits up to 500 ms, so a slow window manager
            // gets about five seconds in all. The loop ends without an error if the window never
            // becomes active; the focus checks in the tests then fail.
            editor->toFront (true);
            runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 500);
        }

        runMessageLoop (50);
    }

    void TearDown() override
    {
        // The screen helper was given a reference to the editor, so it has to go first.
        screen.reset();
        editor.reset();
    }

    Editor::Content& content() { return editor->getContent(); }
    juce::AudioProcessorValueTreeState& state() { return *processor.parameters.valueTreeState; }
    // Gives the value in the parameter's own units, such as dB, not the 0 to 1 value a host sees.
    // An unknown id would dereference null.
    float plain (const juce::String& id) { return state().getRawParameterValue (id)->load(); }
    juce::Slider& inputGainKnob() { return content().inputGainControl.getControl (0).getControl(); }

    // On the knob itself, right of its text box (a click on the text box edits the text).
    juce::Point<float> knobPoint (juce::Slider& knob)
    {
        // Takes the knob to be a square as high as the slider, at its right end. A slider of 140 x
        // 60 gives (110, 30), the middle of that square.
        return { (float) knob.getWidth() - (float) knob.getHeight() * 0.5f, (float) knob.getHeight() * 0.5f };
    }

    // Press and release are at the same point, so the knob gets the focus while its value stays
    // put. Tests rely on this when they compare with the value before the click.
    void clickKnob (juce::Slider& knob) { screen->drag (knob, knobPoint (knob), knobPoint (knob), 0); }

    // Lets the pause that ends a burst of keys pass.
    void pause() { runMessageLoop (KeyGesture::pauseMs + 200); }

    // Declared before the editor so that it is destroyed after it: the editor holds a reference to
    // the processor.
    WavelithAudioProcessor processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<OnScreen> screen;
};

//==============================================================================
TEST (KeySteps, AHundredthOfTheRangeRoundedNeverBelowTheInterval)
{
    struct Case
    {
        const char* what;
        double start, end, interval;
        KeySteps expected;
    };

    // Gain spans 96, a hundredth is 0.96, and that rounds to 1; fine is a tenth of the step and
    // page ten times it. The interval is the floor: smoothing has step 5, but its fine step of 0.5
    // is raised to 1. Knot x spans 4, so 0.04 becomes 0.05. An empty range gives zeros.
    const Case cases[] = {
        { "gain", -48.0, 48.0, 0.01, { 1.0, 0.1, 10.0 } },
        { "wet", 0.0, 100.0, 1.0, { 1.0, 1.0, 10.0 } },
        { "smoothing", 0.0, 500.0, 1.0, { 5.0, 1.0, 50.0 } },
        { "knot x", -2.0, 2.0, 0.0001, { 0.05, 0.005, 0.5 } },
        { "tangent", -20.0, 20.0, 0.01, { 0.5, 0.05, 5.0 } },
        { "smoothness", 0.0, 1.0, 0.01, { 0.01, 0.01, 0.1 } },
        { "empty range", 1.0, 1.0, 0.0, { 0.0, 0.0, 0.0 } },
    };

    for (const auto& c : cases)
    {
        const auto steps = KeySteps::forRange (c.start, c.end, c.interval);
        EXPECT_NEAR (steps.step, c.expected.step, 1e-9) << c.what;
        EXPECT_NEAR (steps.fine, c.expected.fine, 1e-9) << c.what;
        EXPECT_NEAR (steps.page, c.expected.page, 1e-9) << c.what;
    }
}

//==============================================================================
TEST_F (KeyboardEditingTest, TheFocusFollowsTheClickAwayFromThePresetStrip)
{
    auto& strip = content().presetStrip;
    screen->click (strip.getNextButton());
    // Read after the click, because the Next button has already loaded another preset, which may
    // also have changed the gain.
    const auto preset = getCurrentPresetName (processor);
    const auto gain = plain ("Input-Gain_ch0");
    ASSERT_TRUE (strip.getNextButton().hasKeyboardFocus (false)) << "the strip has the keys, as a user's click gives them";

    // From here the arrow keys must reach the knob. If the strip kept the focus, the Up key below
    // could load another preset instead of changing the gain.
    clickKnob (inputGainKnob());
    EXPECT_TRUE (inputGainKnob().hasKeyboardFocus (false));

    // The window system may say that the window became active after the click that made it so.
    screen->peer().handleFocusGain();
    EXPECT_TRUE (inputGainKnob().hasKeyboardFocus (false)) << "the knob keeps the focus";

    EXPECT_TRUE (screen->press (key (juce::KeyPress::upKey)));
    // Compared with the gain read earlier and not with a fixed number, as the loaded preset
    // decides where it starts.
    EXPECT_FLOAT_EQ (plain ("Input-Gain_ch0"), gain + 1.0f) << "the knob took the arrow";
    EXPECT_EQ (getCurrentPresetName (processor), preset) << "no other preset was loaded";

    screen->click (content().splineEditor);
    EXPECT_TRUE (content().splineEditor.hasKeyboardFocus (false));

    // Something that takes no keys of its own still takes them away from the strip.
    strip.getNextButton().grabKeyboardFocus();
    // The argument true counts child components too, so the focus on the Next button counts as the
    // strip's.
    ASSERT_TRUE (strip.hasKeyboardFocus (true));
    screen->click (content().gainMeter);
    EXPECT_FALSE (strip.hasKeyboardFocus (true));
    // The return value is left unchecked: it does not matter who takes the key, only that no
    // preset is loaded by it.
    screen->press (key (juce::KeyPress::downKey));
    EXPECT_EQ (getCurrentPresetName (processor), preset);
}

TEST_F (KeyboardEditingTest, KeysMoveAFocusedKnobInStepsWithShiftForFineOnes)
{
    clickKnob (inputGainKnob());
    ASSERT_TRUE (inputGainKnob().hasKeyboardFocus (false));
    EXPECT_TRUE (writePng (snapshot (content().inputGainControl), artefactFile ("knob-with-focus.png")));

    struct Case
    {
        juce::KeyPress key;
        float expected;
    };

    // Each row starts from the value the row before left, beginning at 0 dB, so rows cannot be
    // reordered or removed alone. Page Up adds 10 to 2.1 and gives 12.1; Shift+Left takes 0.1 from
    // 11.1 and gives 11.0.
    const Case cases[] = {
        { key (juce::KeyPress::upKey), 1.0f },
        { key (juce::KeyPress::upKey, shift), 1.1f },
        { key (juce::KeyPress::rightKey), 2.1f },
        { key (juce::KeyPress::pageUpKey), 12.1f },
        { key (juce::KeyPress::downKey), 11.1f },
        { key (juce::KeyPress::leftKey, shift), 11.0f },
        { key (juce::KeyPress::pageDownKey), 1.0f },
        { key (juce::KeyPress::homeKey), -48.0f },
        { key (juce::KeyPress::downKey), -48.0f }, // stays in range
        { key (juce::KeyPress::endKey), 48.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (screen->press (c.key)) << c.key.getTextDescription();
        // The tolerance allows for float rounding that adds up over the presses, and is far below
        // the finest step of 0.1.
        EXPECT_NEAR (plain ("Input-Gain_ch0"), c.expected, 1e-4) << c.key.getTextDescription();
    }

    // Keys with other modifiers are the editor's: Ctrl+Z undoes the burst above.
    EXPECT_TRUE (screen->press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    // One undo goes from 48 back to 0, past all ten presses. No pause comes before it, so undo
    // also has to work on a burst that is still open.
    EXPECT_FLOAT_EQ (plain ("Input-Gain_ch0"), 0.0f);
}

TEST_F (KeyboardEditingTest, ABurstOfKeysIsOneUndoStepAndAPauseStartsTheNext)
{
    auto& history = processor.editHistory;
    clickKnob (inputGainKnob());

    for (int i = 0; i < 5; ++i)
        screen->press (key (juce::KeyPress::upKey));

    // The burst has to end before the steps are counted, and the next press would otherwise join
    // it.
    pause();
    EXPECT_EQ (history.getNumUndoSteps(), 1);
    screen->press (key (juce::KeyPress::upKey));
    pause();
    EXPECT_EQ (history.getNumUndoSteps(), 2);

    history.undo();
    // Six presses made 6 dB. The first undo takes back only the press after the pause, leaving 5,
    // and the second takes back the whole burst of five.
    EXPECT_FLOAT_EQ (plain ("Input-Gain_ch0"), 5.0f);
    history.undo();
    EXPECT_FLOAT_EQ (plain ("Input-Gain_ch0"), 0.0f);
}

TEST_F (KeyboardEditingTest, TheWheelMovesAStepANotchAndShiftDragsAndTurnsFinely)
{
    auto& knob = inputGainKnob();
    const auto at = knobPoint (knob);

    screen->wheel (knob, at, 1.0f);
    EXPECT_NEAR (plain ("Input-Gain_ch0"), 1.0f, 1e-4) << "a notch is a step, not the framework's 2.8 dB";
    // A notch down with Shift takes off the fine step: 1.0 - 0.1 = 0.9.
    screen->wheel (knob, at, -1.0f, shift);
    EXPECT_NEAR (plain ("Input-Gain_ch0"), 0.9f, 1e-4);

    // A smooth wheel takes a step for every notch's worth it has turned.
    screen->wheel (knob, at, 0.5f, {}, true);
    // Half a notch is remembered but moves nothing yet. The next turn of 0.6 brings the sum to
    // 1.1, which is one whole step, so 0.9 becomes 1.9.
    EXPECT_NEAR (plain ("Input-Gain_ch0"), 0.9f, 1e-4);
    screen->wheel (knob, at, 0.6f, {}, true);
    EXPECT_NEAR (plain ("Input-Gain_ch0"), 1.9f, 1e-4);

    // The same drag moves a tenth as far with Shift held.
    screen->drag (knob, at, at + juce::Point<float> (0.0f, -50.0f));
    // Only the distance moved is kept, so 1.9, the value after the wheel turns, is subtracted. The
    // upward drag has a negative y because y grows downwards.
    const auto coarse = plain ("Input-Gain_ch0") - 1.9f;
    screen->drag (knob, at, at + juce::Point<float> (0.0f, -50.0f), 8, {}, shift);
    // The second drag starts where the first ended, so the first one's distance is subtracted as
    // well. The ratio holds only while both drags stay clear of the upper limit of 48.
    const auto fine = plain ("Input-Gain_ch0") - 1.9f - coarse;

    // Makes sure the drag is long enough for the ratio to mean something: with hardly any
    // movement, the check below would pass within its tolerance.
    EXPECT_GT (coarse, 5.0f);
    EXPECT_NEAR (fine, coarse * Knob::fineDragRatio, 0.05f);
}

TEST_F (KeyboardEditingTest, DoubleClickResetAndTypedValuesStillWork)
{
    auto& knob = inputGainKnob();
    // The synchronous notification lets listeners hear of the 6 dB before the double-click, so the
    // reset has something to undo.
    knob.setValue (6.0, juce::sendNotificationSync);
    knob.mouseDoubleClick (mouseEvent (knob, knobPoint (knob)));
    EXPECT_FLOAT_EQ (plain ("Input-Gain_ch0"), 0.0f);

    knob.showTextBox();
    // The text editor is found through the focus, which it should have once the box is open. The
    // cast gives null if anything else holds the focus, and the assertion stops the test before
    // box is used.
    auto* box = dynamic_cast<juce::TextEditor*> (knob.getCurrentlyFocusedComponent());
    ASSERT_NE (box, nullptr) << "the text box takes a typed value";
    // Setting the text silently leaves it to the Return key to commit the value, as it does for
    // someone typing.
    box->setText ("-3.5", juce::dontSendNotification);
    screen->press (key (juce::KeyPress::returnKey));
    dispatchPendingMessages(); // the box hands its text over asynchronously
    EXPECT_FLOAT_EQ (plain ("Input-Gain_ch0"), -3.5f);
}

//==============================================================================
TEST_F (KeyboardEditingTest, TabAndTheNumberKeysSelectAKnotInTheCurveView)
{
    auto& view = content().splineEditor;
    // A press without movement gives the view the keyboard focus, which the key presses below
    // need.
    screen->drag (view, { 40.0f, 420.0f }, { 40.0f, 420.0f }, 0); // empty space: the selection stays
    ASSERT_TRUE (view.hasKeyboardFocus (false));
    ASSERT_EQ (view.getSelectedKnot(), 7);

    struct Case
    {
        juce::KeyPress key;
        int selected; // index, knot number - 1
    };

    // The rows are one sequence without pauses, so digits join the ones typed before them. A
    // number that is no knot drops the earlier digits: 1 then 2 gives knot 12, 9 would make 129
    // and so starts again at knot 9. Later 1 then 5 gives knot 15, the last one, from which Tab
    // wraps round.
    const Case cases[] = {
        { key (juce::KeyPress::tabKey), 8 },
        { key (juce::KeyPress::tabKey, shift), 7 },
        { key ('3'), 2 },
        { key ('1'), 0 },
        { key ('2'), 11 }, // typed quickly after the 1: knot 12
        { key ('9'), 8 },  // 129 is no knot: knot 9
        { key ('0'), 9 },  // 90 is none either: 0 alone is knot 10
        { key ('1'), 0 },
        { key ('5'), 14 },
        { key (juce::KeyPress::tabKey), 0 }, // round from the last to the first
        { key (juce::KeyPress::tabKey, shift), 14 },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (screen->press (c.key)) << c.key.getTextDescription();
        EXPECT_EQ (view.getSelectedKnot(), c.selected) << c.key.getTextDescription();
        EXPECT_EQ (content().knotEditor.getSelectedKnot(), c.selected) << "the knot panel shows it too";
    }
}

TEST_F (KeyboardEditingTest, KeysMoveTheSelectedKnotChangeItsHandlesAndSwitchItInOneUndoStep)
{
    auto& view = content().splineEditor;
    screen->drag (view, { 40.0f, 420.0f }, { 40.0f, 420.0f }, 0);
    // This is Ctrl, except on macOS, where it is the Command key.
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    struct Case
    {
        juce::KeyPress key;
        const char* parameter;
        float expected;
    };

    // Knot 8 sits at (0, 0) with tangent 1 and smoothness 1, linked.
    const Case cases[] = {
        { key (juce::KeyPress::rightKey), "X_k8_ch0", 0.05f },
        { key (juce::KeyPress::upKey), "Y_k8_ch0", 0.05f },
        { key (juce::KeyPress::upKey, shift), "Y_k8_ch0", 0.055f },
        { key (juce::KeyPress::leftKey, shift), "X_k8_ch0", 0.045f },
        { key (juce::KeyPress::upKey, command), "Tangent_k8_ch0", 1.5f },
        { key (juce::KeyPress::downKey, command.withFlags (juce::ModifierKeys::shiftModifier)), "Tangent_k8_ch0", 1.45f },
        { key (juce::KeyPress::leftKey, command), "Smoothness_k8_ch0", 0.99f },
        { key (juce::KeyPress::rightKey, command), "Smoothness_k8_ch0", 1.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (screen->press (c.key)) << c.key.getTextDescription();
        EXPECT_NEAR (plain (c.parameter), c.expected, 1e-4) << c.key.getTextDescription();
    }

    auto& history = processor.editHistory;
    pause();
    // The eight presses touched four parameters, so a burst is tied to the knot and not to a
    // single parameter.
    EXPECT_EQ (history.getNumUndoSteps(), 1) << "the burst on one knot is one step";

    // Alt reaches channel 1, as it does for the mouse: a burst of its own.
    screen->press (key (juce::KeyPress::downKey, alt));
    // Channel 1 moves from its own 0, not from channel 0's 0.055, although the knot is linked.
    EXPECT_NEAR (plain ("Y_k8_ch1"), -0.05f, 1e-4);
    EXPECT_NEAR (plain ("Y_k8_ch0"), 0.055f, 1e-4);

    // Space and Return switch the knot as a double-click does; Alt links or unlinks it.
    EXPECT_TRUE (screen->press (key (juce::KeyPress::spaceKey)));
    EXPECT_EQ (plain ("enabled_k8"), 0.0f);
    EXPECT_TRUE (screen->press (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (plain ("enabled_k8"), 1.0f);
    EXPECT_TRUE (screen->press (key (juce::KeyPress::spaceKey, alt)));
    EXPECT_EQ (plain ("linked_k8"), 0.0f);
    // The five steps are the channel-0 burst, the channel-1 burst, switching off, switching on,
    // and unlinking.
    EXPECT_EQ (history.getNumUndoSteps(), 5) << "each switch is a step, and it closed the channel-1 burst";

    for (int i = 0; i < 5; ++i)
        history.undo();

    for (const auto* id : { "X_k8_ch0", "Y_k8_ch0", "Y_k8_ch1" })
        EXPECT_EQ (plain (id), 0.0f) << id;

    // The tangent had reached 1.45, so its return to 1 shows that the first burst was undone for
    // every kind of value it changed.
    EXPECT_EQ (plain ("Tangent_k8_ch0"), 1.0f);
    EXPECT_EQ (plain ("linked_k8"), 1.0f);
}

TEST_F (KeyboardEditingTest, TheSelectedKnotStaysVisibleWithoutTheMouse)
{
    auto& view = content().splineEditor;
    screen->drag (view, { 40.0f, 420.0f }, { 40.0f, 420.0f }, 0);
    // Selects knot 3, index 2, so the test does not rest on the knot that is selected at the
    // start.
    screen->press (key ('3'));

    // The mouse goes to the meter; the focus leaves the view.
    screen->click (content().gainMeter);
    ASSERT_FALSE (view.hasKeyboardFocus (false));

    const auto ring = [&view] (const juce::Image& image, int knotIndex)
    {
        // Looks around the knot's channel-0 position, rounded to whole pixels.
        return knotRingBlue (image, view.getKnotPosition (knotIndex, 0).toInt());
    };

    const auto image = snapshot (view);
    EXPECT_TRUE (writePng (image, artefactFile ("curve-selected-knot-without-mouse.png")));
    // Knot 5 serves as the comparison. The gap between more than 20 and less than 10 keeps a few
    // stray curve or grid pixels from deciding the result.
    EXPECT_GT (ring (image, 2), 20) << "knot 3, selected, is drawn";
    EXPECT_LT (ring (image, 4), 10) << "knot 5 is not";
}

//==============================================================================
TEST_F (KeyboardEditingTest, EveryControlHasATooltipWithItsParameterValueAndPurpose)
{
    struct Case
    {
        juce::SettableTooltipClient* control;
        juce::String expected;
    };

    // The host call takes a value from 0 to 1, so 3.5 dB is converted first. A value other than
    // the default shows that the tooltip follows the parameter.
    state().getParameter ("Input-Gain_ch0")->setValueNotifyingHost (state().getParameter ("Input-Gain_ch0")->convertTo0to1 (3.5f));
    dispatchPendingMessages();

    const Case cases[] = {
        { &inputGainKnob(), "Input-Gain_ch0: 3.50dB\nThe level into the curve: more drives it harder." },
        // Linked, the channel-1 knob moves channel 0's value, and says so.
        { &content().inputGainControl.getControl (1).getControl(), "Input-Gain_ch0: 3.50dB\nThe level into the curve: more drives it harder." },
        { &content().wetControl.getControl (0).getControl(), "Wet_ch0: 100%\nHow much of the shaped signal is mixed with the dry one." },
        { &content().smoothingSlider.getControl(), "Smoothing-Time: 50ms\nHow long the gains, the wet amount and the knots take to glide to a new value." },
        { &content().midSideButton.getControl(), "Mid-Side: off\nOn: the curve shapes mid and side instead of left and right." },
        { &content().oversamplingBox.getControl(), "Oversampling: 1x\nHow many times the host's rate the curve runs at: more keeps its harmonics from folding back, and costs more CPU." },
        { &content().inputGainControl.getLinkToggle()->getControl(), "Input-Gain_is_linked: on\nOn: both channels use channel 0's value, and both controls move it." },
        { &content().knotEditor.getActiveButton().getControl(), "enabled_k8: on\nOn: the curve passes through this knot." },
        { &content().knotEditor.getKnotControl (2)->getControl (0).getControl(), "Tangent_k8_ch0: 1.00\nThe curve's slope at the knot." },
        { &content().removeDcButton, "Remove DC: off\nTakes the offset out of the shaped signal (a 2.5 Hz high-pass)." },
    };

    EXPECT_TRUE (content().knotEditor.getKnotSelector().getTooltip().contains ("Tab or 1-15 select a knot")) << "the curve view's keys";

    for (const auto& c : cases)
        EXPECT_EQ (c.control->getTooltip(), c.expected);

    // Every button, knob and box of the window has one.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        // The three base classes also cover controls derived from them, so a new control is
        // checked without being added to the table above.
        const auto isControl = dynamic_cast<juce::Button*> (&component) != nullptr || dynamic_cast<juce::Slider*> (&component) != nullptr
                            || dynamic_cast<juce::ComboBox*> (&component) != nullptr;

        // Controls that are hidden at the moment are passed over, but their children are still
        // visited.
        if (isControl && component.isShowing())
        {
            auto* client = dynamic_cast<juce::TooltipClient*> (&component);
            EXPECT_TRUE (client != nullptr && client->getTooltip().isNotEmpty()) << component.getName() << " " << typeid (component).name();
        }

        for (auto* child : component.getChildren())
            visit (*child);
    };

    visit (content());

    // The tooltip window is looked for among the editor's direct children, beside the content, so
    // the visit above does not reach it.
    const auto windows = editor->getChildren();
    EXPECT_TRUE (std::any_of (windows.begin(), windows.end(), [] (auto* c) { return dynamic_cast<juce::TooltipWindow*> (c) != nullptr; }))
        << "the window shows them";
}
} // namespace
