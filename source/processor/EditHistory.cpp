/*
 * Gathers parameter gestures and added actions into undo steps. While a gesture or a beginStep()
 * is open, the pending lists fill up; when the last one closes, recordPendingStep() reads the
 * final values and hands everything to the UndoManager as one transaction. Recording, undo and
 * redo all run with isApplying set, because setting a parameter sends gestures that come back to
 * this listener. Gestures and steps call takeUpClearRequest() before touching the lists, so a
 * clear requested on another thread takes effect ahead of them.
 */
#include "processor/EditHistory.h"

#include "parameters/PlainParameterValue.h"

#include <algorithm>

namespace wavelith
{
//==============================================================================
/** The parameters one step changed, with their values on either side. */
class EditHistory::ParameterStep : public juce::UndoableAction
{
public:
    explicit ParameterStep (std::vector<ParameterChange> changesToUse) : changes (std::move (changesToUse)) {}

    bool perform() override
    {
        for (const auto& change : changes)
            wavelith::setPlainValueAsGesture (*change.parameter, change.after);

        // UndoManager discards an action whose perform() returns false.
        return true;
    }

    bool undo() override
    {
        for (auto change = changes.rbegin(); change != changes.rend(); ++change)
            wavelith::setPlainValueAsGesture (*change->parameter, change->before);

        // A false here would make UndoManager clear its whole history.
        return true;
    }

    // Bytes, the unit memoryBudget is given in. On a 64-bit build each change adds 16: an 8-byte
    // pointer and two 4-byte floats.
    int getSizeInUnits() override { return (int) (sizeof (*this) + changes.size() * sizeof (ParameterChange)); }

private:
    const std::vector<ParameterChange> changes;
};

//==============================================================================
EditHistory::EditHistory (juce::AudioProcessor& processorToUse) : processor (processorToUse)
{
    processor.addListener (this);
}

EditHistory::~EditHistory()
{
    // The processor outlives this object and would otherwise go on calling a destroyed listener.
    processor.removeListener (this);
}

//==============================================================================
bool EditHistory::undo()
{
    return goThroughHistory (true);
}

bool EditHistory::redo()
{
    return goThroughHistory (false);
}

bool EditHistory::canUndo() const
{
    // A step still being recorded counts as well, since goThroughHistory() closes it before
    // undoing.
    return ! clearRequested && (undoManager.canUndo() || ! pendingChanges.empty() || ! pendingActions.empty());
}

bool EditHistory::canRedo() const
{
    return ! clearRequested && undoManager.canRedo();
}

juce::String EditHistory::getUndoName() const
{
    return clearRequested ? juce::String() : undoManager.getUndoDescription();
}

juce::String EditHistory::getRedoName() const
{
    return clearRequested ? juce::String() : undoManager.getRedoDescription();
}

int EditHistory::getNumUndoSteps() const
{
    return clearRequested ? 0 : undoManager.getUndoDescriptions().size();
}

void EditHistory::clear()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        clearNow();
        return;
    }

    // Everything else the history does happens on the message thread, which takes this up
    // before anything else it does with the history.
    clearRequested = true;
    // Comes after the flag is set, so that the callback on the message thread finds the request.
    triggerAsyncUpdate();
}

void EditHistory::clearNow()
{
    // Reset first: a request arriving from another thread during the clearing sets the flag again
    // and is taken up later, not lost.
    clearRequested = false;
    forgetPendingStep();
    openSteps = 0;
    undoManager.clearUndoHistory();
}

void EditHistory::handleAsyncUpdate()
{
    takeUpClearRequest();
}

void EditHistory::takeUpClearRequest()
{
    if (clearRequested)
        clearNow();
}

//==============================================================================
void EditHistory::beginStep (const juce::String& name)
{
    takeUpClearRequest();

    // Only the outermost call names the step: "B" begun inside "A" raises the count to 2 and the
    // name stays "A". With a gesture already open, the calls join that gesture's step and the name
    // is not taken.
    if (openSteps++ == 0 && openGestures.empty())
        pendingName = name;
}

void EditHistory::endStep()
{
    takeUpClearRequest();

    // Reached when a clear reset the count while a step was open; the leftover endStep() must not
    // take it below zero.
    if (openSteps == 0)
        return;

    // If a gesture is still open when the count reaches zero, the end of that gesture records the
    // step instead.
    if (--openSteps == 0 && openGestures.empty())
        recordPendingStep();
}

EditHistory::ScopedStep::ScopedStep (EditHistory& historyToUse, const juce::String& name) : history (historyToUse)
{
    history.beginStep (name);
}

EditHistory::ScopedStep::~ScopedStep()
{
    history.endStep();
}

void EditHistory::addToStep (std::unique_ptr<juce::UndoableAction> action)
{
    if (action == nullptr)
        return;

    takeUpClearRequest();
    pendingActions.push_back (std::move (action));

    if (! isRecording())
        recordPendingStep();
}

void EditHistory::endOpenGestures()
{
    takeUpClearRequest();
    // Should a control send its gesture end after this, the index is no longer found and nothing
    // happens.
    openGestures.clear();

    if (! isRecording())
        recordPendingStep();
}

//==============================================================================
void EditHistory::addChangeListener (juce::ChangeListener* listener)
{
    undoManager.addChangeListener (listener);
}

void EditHistory::removeChangeListener (juce::ChangeListener* listener)
{
    undoManager.removeChangeListener (listener);
}

//==============================================================================
void EditHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // The editor's gestures come from the message thread; anything else is not the user's edit.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    takeUpClearRequest();
    auto* parameter = getParameter (parameterIndex);

    if (isApplying || parameter == nullptr)
        return;

    const auto known = std::any_of (pendingChanges.begin(), pendingChanges.end(),
                                    [parameter] (const ParameterChange& change) { return change.parameter == parameter; });

    // The value before is read at the first touch in the step and kept. A parameter dragged from 0
    // to 3 and then from 3 to 5 within one step is recorded as 0 to 5.
    if (! known)
        pendingChanges.push_back ({ parameter, wavelith::readPlainValue (*parameter), 0.0f });

    openGestures.push_back (parameterIndex);
}

void EditHistory::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    takeUpClearRequest();

    if (isApplying)
        return;

    // An end without its begin (one that began before the history was cleared) changes nothing.
    const auto open = std::find (openGestures.begin(), openGestures.end(), parameterIndex);

    if (open == openGestures.end())
        return;

    // Removes a single entry, so a parameter with two gestures open stays open until its second
    // end.
    openGestures.erase (open);

    if (! isRecording())
        recordPendingStep();
}

//==============================================================================
bool EditHistory::goThroughHistory (bool backwards)
{
    takeUpClearRequest();

    // A gesture in progress is closed first: undo takes it back, and for redo it is a new step
    // that leaves nothing to redo.
    if (isRecording())
        recordPendingStep();

    // Without this flag the gestures sent by the step would be recorded as new edits while
    // UndoManager is still in the middle of its undo or redo.
    const juce::ScopedValueSetter<bool> applying (isApplying, true);
    return backwards ? undoManager.undo() : undoManager.redo();
}

juce::RangedAudioParameter* EditHistory::getParameter (int index) const
{
    // Null for an index out of range, which the array answers with a null pointer, and for a
    // parameter of another type; callers must check.
    return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}

bool EditHistory::isRecording() const noexcept
{
    return openSteps > 0 || ! openGestures.empty();
}

void EditHistory::recordPendingStep()
{
    std::vector<ParameterChange> changes;

    for (auto change : pendingChanges)
    {
        change.after = wavelith::readPlainValue (*change.parameter);

        // A parameter moved from 0 to 4 and back to 0 drops out here, so the step may end up
        // empty.
        if (change.after != change.before)
            changes.push_back (change);
    }

    auto name = pendingName;
    auto actions = std::move (pendingActions);
    // Clears the lists before the early return below, so an empty step leaves nothing behind for
    // the next one. The name and the actions have to be taken out first. openSteps is left alone,
    // so that a later endStep() still finds its count.
    forgetPendingStep();

    if (changes.empty() && actions.empty())
        return;

    if (name.isEmpty())
    {
        // Three changed parameters, the first called "Drive", give "Drive and 2 more"; a step of
        // actions alone is called "Edit".
        name = changes.empty() ? juce::String ("Edit") : changes.front().parameter->getName (64);

        if (changes.size() > 1)
            name << " and " << (int) changes.size() - 1 << " more";
    }

    // Every action of the step has taken effect already; performing it again changes nothing.
    const juce::ScopedValueSetter<bool> applying (isApplying, true);
    undoManager.beginNewTransaction (name);

    if (! changes.empty())
        undoManager.perform (new ParameterStep (std::move (changes)));

    // UndoManager takes ownership of each action. They follow the parameters in the same
    // transaction, so undo, which runs backwards, reverts them before the parameters.
    for (auto& action : actions)
        undoManager.perform (action.release());

    // Closes the transaction, so that nothing performed later can join this step.
    undoManager.beginNewTransaction();
}

void EditHistory::forgetPendingStep()
{
    pendingName.clear();
    pendingChanges.clear();
    pendingActions.clear();
    openGestures.clear();
}

} // namespace wavelith
