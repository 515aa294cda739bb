#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    The undo and redo history of what the user changes in the editor, kept by the processor for
    the life of the plug-in instance (so it survives closing and reopening the editor) and never
    saved in the host's state.

    A step is recorded per user gesture: from the first parameter's begin-change gesture on the
    message thread to the moment no gesture is open any more, it collects every parameter a
    gesture touched, with its plain value before and after. A whole knot drag or knob turn is
    therefore one step, and a gesture that changes nothing is none. Values that change without a
    gesture (host automation, control surfaces, state restores) are not recorded; neither are
    gestures on other threads. An action that changes several parameters one gesture after
    another (a preset, an A/B switch) becomes one step when it runs inside beginStep() and
    endStep(), or a ScopedStep.

    Undoing or redoing a step sets the parameters it changed, each as a change gesture the host
    sees, so the host can record it as automation; those gestures are not recorded again.

    At least minimumSteps steps are kept; beyond that, old steps are dropped once the history
    holds more than memoryBudget bytes.

    Everything but clear() belongs to the message thread, and takes no lock: gestures arrive under
    the parameters' own locks, and undo takes those in turn. clear() may come from the thread a
    host restores the state on; the history then answers as empty at once and forgets its steps
    on the message thread. Nothing here runs on the audio thread.
*/
class EditHistory : private juce::AudioProcessorListener,
                    private juce::AsyncUpdater
{
public:
    /** How many steps are always kept, however large. */
    static constexpr int minimumSteps = 100;

    /** Roughly how many bytes of steps are kept beyond minimumSteps. */
    static constexpr int memoryBudget = 256 * 1024;

    /** Starts listening to the gestures of every parameter of the processor, which must
        outlive this.
    */
    explicit EditHistory (juce::AudioProcessor& processor);
    ~EditHistory() override;

    //==============================================================================
    /** Takes back the last step. A step still being recorded (a gesture in progress) is closed
        first and is the one taken back.

        @returns false when there was nothing to undo
    */
    bool undo();

    /** Applies again the last step taken back.

        @returns false when there was nothing to redo
    */
    bool redo();

    /** True when undo() would do something. */
    bool canUndo() const;

    /** True when redo() would do something. */
    bool canRedo() const;

    /** The name of the step undo() takes back, or empty. */
    juce::String getUndoName() const;

    /** The name of the step redo() applies, or empty. */
    juce::String getRedoName() const;

    /** How many steps undo() can take back one after another. */
    int getNumUndoSteps() const;

    /** Forgets every step, and the one being recorded. A host state restore calls this: the old
        steps no longer apply to what the user sees.
    */
    void clear();

    /** Treats every gesture still open as ended, and records the step unless beginStep() holds
        it open. The editor calls this when it closes: a control destroyed in the middle of a
        drag never ends its gesture, and the step would stay open for good.
    */
    void endOpenGestures();

    //==============================================================================
    /** Starts recording one step of several gestures, named `name` (shown in the editor).
        Calls may nest; the step ends with the outermost endStep().
    */
    void beginStep (const juce::String& name);

    /** Ends what beginStep() started. Without a matching beginStep() it does nothing. */
    void endStep();

    /** Records one step of several gestures for as long as it lives. */
    class ScopedStep
    {
    public:
        ScopedStep (EditHistory& history, const juce::String& name);
        ~ScopedStep();

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE (ScopedStep)
    };

    /** Adds a change of state other than parameters to the step being recorded, an action whose
        effect has taken place already (its perform() runs again when the step is recorded and
        on redo, so it must set its state rather than change it relatively). Outside a step it
        becomes a step of its own.
    */
    void addToStep (std::unique_ptr<juce::UndoableAction> action);

    //==============================================================================
    /** Tells the listener (asynchronously, on the message thread) whenever what can be undone or
        redone changes.
    */
    void addChangeListener (juce::ChangeListener* listener);

    /** Stops telling the listener. */
    void removeChangeListener (juce::ChangeListener* listener);

private:
    struct ParameterChange
    {
        juce::RangedAudioParameter* parameter;
        float before, after;
    };

    class ParameterStep;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    void handleAsyncUpdate() override;
    void clearNow();
    void takeUpClearRequest();
    bool goThroughHistory (bool backwards);
    juce::RangedAudioParameter* getParameter (int index) const;
    bool isRecording() const noexcept;
    void recordPendingStep();
    void forgetPendingStep();

    juce::AudioProcessor& processor;
    std::atomic<bool> clearRequested { false };
    juce::UndoManager undoManager { memoryBudget, minimumSteps };

    // The step being recorded.
    juce::String pendingName;
    std::vector<ParameterChange> pendingChanges; // `after` is filled in when the step is recorded
    std::vector<std::unique_ptr<juce::UndoableAction>> pendingActions;
    std::vector<int> openGestures; // parameter indices, once per open gesture
    int openSteps = 0;

    bool isApplying = false; // an undo or redo is setting parameters

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};

} // namespace wavelith
