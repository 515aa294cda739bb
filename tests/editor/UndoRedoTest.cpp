// Undo and redo in a real editor window: one step per gesture, exact restores, the keys and the
// buttons, what is not recorded, and a history that lives with the processor.

#include "editor/EditorTestSupport.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "parameters/PlainParameterValue.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"
#include "support/ParameterObserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
using namespace wavelith;
using namespace wavelith::test;
using Editor = WavelithAudioProcessorEditor;

// JUCE's command modifier is Cmd on macOS and Ctrl elsewhere, so the same key presses hold on each
// platform.
const auto command = juce::ModifierKeys::commandModifier;
const juce::KeyPress undoKey ('z', command, 0);
const juce::KeyPress redoKey ('Z', command | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress otherRedoKey ('y', command, 0);

// Each test starts with a fresh processor and an open editor. Mouse and key input goes in through
// the screen, while results are read from the processor's parameters and from its history. The
// history belongs to the processor, so a test can close and open the editor without starting a new
// one.
class UndoRedoTest : public testing::Test
{
protected:
    UndoRedoTest() { open(); }
    ~UndoRedoTest() override { close(); }

    // The editor has to exist before the screen that is built on it. Messages posted while opening
    // are handled here, so a test sees the editor in its settled state.
    void open()
    {
        editor = std::make_unique<Editor> (processor);
        screen = std::make_unique<OnScreen> (*editor);
        dispatchPendingMessages();
    }

    // The screen refers to the editor and so goes first. Both resets do nothing on an empty
    // pointer, so a test may close the editor itself and the destructor can still call this again.
    void close()
    {
        screen.reset();
        editor.reset();
    }

    // Plain values in the processor's parameter order. Tests compare two such lists with exact
    // float equality, so an undo that comes back only nearly right fails. The cast is unchecked
    // and relies on each parameter being a ranged one.
    std::vector<float> values()
    {
        std::vector<float> result;

        for (auto* parameter : processor.getParameters())
            result.push_back (wavelith::readPlainValue (*static_cast<juce::RangedAudioParameter*> (parameter)));

        return result;
    }

    float plain (const juce::String& id) { return wavelith::readPlainValue (*state().getParameter (id)); }
    juce::AudioProcessorValueTreeState& state() { return *processor.parameters.valueTreeState; }
    Editor::Content& content() { return editor->getContent(); }
    EditHistory& history() { return processor.editHistory; }
    // The knob belongs to the open editor: after close() this reference is dead and has to be
    // fetched again.
    juce::Slider& wetKnob() { return content().wetControl.getControl (0).getControl(); }

    // Knot 8 at (0, 0), the centre of the curve view, dragged up and to the right.
    void dragKnotEight (std::function<void()> betweenMoves = {})
    {
        // On a 482 pixel view spanning -2 to 2 the release point is X = -2 + 4 * 300 / 482, about
        // 0.49, and Y = -2 + 4 * 332 / 482, about 0.76. Both coordinates leave 0, so one gesture
        // changes two parameters.
        screen->drag (content().splineEditor, { 241.0f, 241.0f }, { 300.0f, 150.0f }, 12, std::move (betweenMoves));
    }

    // Down the knob, right of its text box: the wet amount goes down by many steps.
    juce::Point<float> wetKnobCentre()
    {
        const auto& knob = wetKnob();
        // The middle of a square as high as the control at its right end: a control of 150 by 60
        // gives (120, 30).
        return { (float) knob.getWidth() - (float) knob.getHeight() * 0.5f, (float) knob.getHeight() * 0.5f };
    }

    void turnWetKnob (std::function<void()> betweenMoves = {})
    {
        screen->drag (wetKnob(), wetKnobCentre(), wetKnobCentre() + juce::Point<float> (0.0f, 60.0f), 30, std::move (betweenMoves));
    }

    // Declared first so that it is destroyed last: the editor holds a reference to it.
    WavelithAudioProcessor processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<OnScreen> screen;
};

//==============================================================================
TEST_F (UndoRedoTest, TheButtonsSitRightOfTheMeterClearOfEveryOtherControl)
{
    // The buttons end at y = 8 + 60 = 68 and the switch starts at 84, which leaves 16 pixels
    // between them. The loop below doesn't compare these two with each other, so the fixed bounds
    // are what keeps them apart.
    EXPECT_EQ (content().undoRedoButtons.getBounds(), juce::Rectangle<int> (616, 8, 38, 60));
    EXPECT_EQ (content().abSwitch.getBounds(), juce::Rectangle<int> (616, 84, 38, 126));

    for (auto* ours : { static_cast<juce::Component*> (&content().undoRedoButtons), static_cast<juce::Component*> (&content().abSwitch) })
    {
        EXPECT_TRUE (content().getLocalBounds().contains (ours->getBounds()));

        for (auto* other : content().getChildren())
        {
            if (other == &content().undoRedoButtons || other == &content().abSwitch)
                continue;

            EXPECT_FALSE (other->getBounds().intersects (ours->getBounds())) << other->getBounds().toString();
        }
    }
}

TEST_F (UndoRedoTest, AKnotDragIsOneStepThatTheKeysUndoAndRedoExactly)
{
    const auto before = values();
    dragKnotEight();
    const auto after = values();

    EXPECT_NE (plain ("X_k8_ch0"), 0.0f) << "the knot moved";
    EXPECT_NE (plain ("Y_k8_ch0"), 0.0f);
    EXPECT_EQ (history().getNumUndoSteps(), 1);
    EXPECT_FALSE (history().canRedo());

    EXPECT_TRUE (screen->press (undoKey));
    EXPECT_EQ (values(), before);
    EXPECT_FALSE (history().canUndo());

    EXPECT_TRUE (screen->press (redoKey));
    EXPECT_EQ (values(), after);

    EXPECT_TRUE (screen->press (undoKey));
    EXPECT_TRUE (screen->press (otherRedoKey));
    EXPECT_EQ (values(), after);
    EXPECT_EQ (history().getNumUndoSteps(), 1) << "undo and redo record nothing of their own";
}

TEST_F (UndoRedoTest, AKnobTurnOfManyStepsIsOneStep)
{
    // Watching starts before the turn, to prove that the drag really produced many values. With a
    // step for each value, the single undo below would stop short of 100.
    ParameterObserver wet (*state().getParameter ("Wet_ch0"));
    turnWetKnob();

    EXPECT_GT (wet.valueChanges.load(), 10) << "the knob went through many values";
    EXPECT_LT (plain ("Wet_ch0"), 90.0f);
    EXPECT_EQ (history().getNumUndoSteps(), 1);

    screen->press (undoKey);
    EXPECT_EQ (plain ("Wet_ch0"), 100.0f);
}

TEST_F (UndoRedoTest, UndoAndRedoAreGesturesTheHostSees)
{
    dragKnotEight();

    // Attached after the drag, so the counts start at zero and hold only what undo and redo do.
    // They run on: one gesture from the undo, then a second from the redo.
    ParameterObserver x (*state().getParameter ("X_k8_ch0"));
    ParameterObserver wet (*state().getParameter ("Wet_ch0"));
    EXPECT_TRUE (history().undo());
    EXPECT_EQ (x.gestureBegins, 1);
    EXPECT_EQ (x.gestureEnds, 1);
    EXPECT_EQ (wet.gestureBegins, 0) << "only what the step changed is set";

    EXPECT_TRUE (history().redo());
    EXPECT_EQ (x.gestureBegins, 2);
    EXPECT_EQ (x.gestureEnds, 2);
    EXPECT_FALSE (history().canRedo());
}

TEST_F (UndoRedoTest, TheButtonsAreDisabledWithNothingToUndoOrRedoAndUndoAndRedo)
{
    auto& undo = content().undoRedoButtons.getUndoButton();
    auto& redo = content().undoRedoButtons.getRedoButton();
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());

    const auto before = values();
    turnWetKnob();
    const auto after = values();
    // The parameters are compared straight after an action, but the enabled state only once
    // pending messages have run, because the buttons may follow the history with a delay.
    dispatchPendingMessages();
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());

    screen->click (undo);
    EXPECT_EQ (values(), before);
    dispatchPendingMessages();
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_TRUE (redo.isEnabled());

    screen->click (redo);
    EXPECT_EQ (values(), after);
    dispatchPendingMessages();
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());
}

TEST_F (UndoRedoTest, AutomationFromAnotherThreadIsNotRecordedDuringOrBetweenGestures)
{
    auto* inputGain = state().getParameter ("Input-Gain_ch0");
    auto* knotY = state().getParameter ("Y_k3_ch0");
    auto* outputGain = state().getParameter ("Output-Gain_ch0");
    std::atomic<bool> running { true };
    std::atomic<int> rounds { 0 };
    // Shared with the posted callbacks, as the last one can still be queued when the automation
    // thread has ended.
    const auto handled = std::make_shared<std::atomic<int>> (0);

    // A host automating two parameters, and a control surface touching a third with gestures.
    std::thread automation ([&]
    {
        for (int i = 0; running; ++i)
        {
            inputGain->setValueNotifyingHost ((float) (i % 100) / 100.0f);
            knotY->setValueNotifyingHost ((float) (i % 37) / 37.0f);
            outputGain->beginChangeGesture();
            outputGain->setValueNotifyingHost ((float) (i % 11) / 11.0f);
            outputGain->endChangeGesture();
            const auto round = ++rounds;

            // A host's pace (thousands of changes a second), but never ahead of the message
            // thread: under a sanitizer a delivery can take longer than a round, and a queue that
            // never empties would keep the message loop from ever returning to the test.
            juce::MessageManager::callAsync ([handled, round] { handled->store (round); });

            // The check of running matters here too: once the test clears it and blocks in join(),
            // nobody delivers messages, and waiting for the callback alone would never end.
            while (running && handled->load() < round)
                std::this_thread::sleep_for (std::chrono::microseconds (100));

            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    const auto waitForAutomation = [&]
    {
        // Waits for at least three more rounds, for example from 5 until 8. The first may have
        // been under way already, but the later ones began after this call. The message loop has
        // to run meanwhile, or the automation thread stalls on its callback.
        const auto from = rounds.load();
        runMessageLoopUntil ([&] { return rounds.load() > from + 2; });
    };

    waitForAutomation();
    EXPECT_FALSE (history().canUndo()) << "between gestures";

    // Automation passes between the moves of the drag, so its changes arrive while the knob's
    // gesture is open.
    turnWetKnob (waitForAutomation);
    waitForAutomation();
    running = false;
    automation.join();
    runMessageLoop (20);

    ASSERT_EQ (history().getNumUndoSteps(), 1);
    // Taken after the thread has joined, so nothing but the undo can change these values.
    const auto automated = std::make_tuple (inputGain->getValue(), knotY->getValue(), outputGain->getValue());
    EXPECT_TRUE (history().undo());
    EXPECT_EQ (plain ("Wet_ch0"), 100.0f);
    EXPECT_EQ (std::make_tuple (inputGain->getValue(), knotY->getValue(), outputGain->getValue()), automated)
        << "undo leaves the automated parameters alone";
    EXPECT_FALSE (history().canUndo());
}

TEST_F (UndoRedoTest, AHostStateRestoreClearsTheHistory)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    dragKnotEight();
    turnWetKnob();
    // Undoing one of the two steps leaves one on each side, so the restore has both an undo and a
    // redo to clear.
    screen->press (undoKey);
    EXPECT_TRUE (history().canUndo());
    EXPECT_TRUE (history().canRedo());

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (history().canUndo());
    EXPECT_FALSE (history().canRedo());

    const auto restored = values();
    screen->press (undoKey);
    EXPECT_EQ (values(), restored);

    dispatchPendingMessages();
    EXPECT_FALSE (content().undoRedoButtons.getUndoButton().isEnabled());
}

TEST_F (UndoRedoTest, AStateRestoredOnAnotherThreadClearsTheHistoryToo)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    turnWetKnob();

    std::thread host ([&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); });
    host.join();
    // Checked before any message runs: the clearing itself must not wait for the message thread,
    // only the button may.
    EXPECT_FALSE (history().canUndo()) << "at once";

    dispatchPendingMessages();
    EXPECT_FALSE (content().undoRedoButtons.getUndoButton().isEnabled());
    turnWetKnob();
    EXPECT_EQ (history().getNumUndoSteps(), 1) << "the next edit is the only step";
}

TEST_F (UndoRedoTest, TheHistorySurvivesClosingAndReopeningTheEditor)
{
    const auto before = values();
    dragKnotEight();
    turnWetKnob();
    const auto after = values();

    close();
    open();
    EXPECT_TRUE (content().undoRedoButtons.getUndoButton().isEnabled());

    // The steps come back in reverse order, first the knob turn and then the knot drag, so the
    // values match only after both.
    screen->press (undoKey);
    screen->press (undoKey);
    EXPECT_EQ (values(), before);
    screen->press (redoKey);
    screen->press (redoKey);
    EXPECT_EQ (values(), after);
}

TEST_F (UndoRedoTest, AnEditorClosedInTheMiddleOfADragEndsTheStep)
{
    auto& knob = wetKnob();
    const auto centre = wetKnobCentre();
    // There is no mouseUp: closing the editor has to end the gesture. If it stayed open, the later
    // turn could not count as a second step.
    knob.mouseDown (mouseEvent (knob, centre));
    knob.mouseDrag (mouseEvent (knob, centre + juce::Point<float> (0.0f, 40.0f), centre));
    close();

    open();
    EXPECT_EQ (history().getNumUndoSteps(), 1);
    turnWetKnob();
    EXPECT_EQ (history().getNumUndoSteps(), 2) << "the next gesture is a step of its own";
    history().undo();
    history().undo();
    EXPECT_EQ (plain ("Wet_ch0"), 100.0f);
}

TEST_F (UndoRedoTest, AtLeastAHundredStepsAreKeptInBoundedMemory)
{
    close();
    auto& wet = *processor.parameters.wet.channels[0];

    // Small steps: every one is kept.
    for (int i = 1; i <= 150; ++i)
        wavelith::setPlainValueAsGesture (wet, (float) (i % 2 == 0 ? 20 : 40));

    EXPECT_EQ (history().getNumUndoSteps(), 150);

    // Steps that change every parameter: the oldest go, but a hundred stay.
    for (int i = 0; i < 150; ++i)
    {
        // Lives for one round of the loop, so the gestures of all parameters in that round become
        // one step.
        const EditHistory::ScopedStep step (history(), "Everything");

        for (auto* parameter : processor.getParameters())
            wavelith::setPlainValueAsGesture (*static_cast<juce::RangedAudioParameter*> (parameter),
                                              static_cast<juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (i % 2 == 0 ? 0.25f : 0.75f));
    }

    // 300 steps have been made by now. Fewer than 150 left means that the small ones are gone and
    // some of the large ones too.
    const auto kept = history().getNumUndoSteps();
    EXPECT_GE (kept, EditHistory::minimumSteps);
    EXPECT_LT (kept, 150);

    int undone = 0;

    // undo() returns false once nothing is left, which ends the loop.
    while (history().undo())
        ++undone;

    EXPECT_EQ (undone, kept) << "every kept step undoes";
}

TEST_F (UndoRedoTest, ANamedStepGroupsGesturesOfSeveralParameters)
{
    const auto before = values();
    {
        // The step is recorded when this object goes out of scope at the closing brace, so it
        // needs a name: a temporary would end at once and leave the two gestures ungrouped.
        const EditHistory::ScopedStep step (history(), "Preset");
        wavelith::setPlainValueAsGesture (*state().getParameter ("Wet_ch0"), 30.0f);
        wavelith::setPlainValueAsGesture (*state().getParameter ("Y_k8_ch0"), 0.5f);
        EXPECT_FALSE (history().getNumUndoSteps() > 0) << "recorded when the step ends";
    }

    EXPECT_EQ (history().getNumUndoSteps(), 1);
    EXPECT_EQ (history().getUndoName(), "Preset");
    history().undo();
    EXPECT_EQ (values(), before);
}
} // namespace
