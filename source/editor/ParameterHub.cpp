/*
 * Gathers parameter changes from any thread and hands them to subscribers on the message thread.
 * parameterChanged() raises one atomic flag per parameter, and deliver() takes the flags and runs
 * each affected callback once, however many changes came in between. A Subscription ends its entry
 * when it is destroyed, so it must not outlive the hub. Tick callbacks share the entry table but
 * are driven by the timer.
 */
#include "editor/ParameterHub.h"

#include <algorithm>
#include <utility>

namespace wavelith
{
ParameterHub::ParameterHub (juce::AudioProcessorValueTreeState& stateToUse)
    : state (stateToUse)
{
    for (auto* parameter : state.processor.getParameters())
    {
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
        {
            // This index is shared by parameterIDs, changed and subscriberCounts. The map and the
            // arrays' sizes stay fixed after construction, which lets parameterChanged() look up
            // its flag from another thread without a lock.
            indexOfID.emplace (withID->paramID, (int) parameterIDs.size());
            parameterIDs.push_back (withID->paramID);
        }
    }

    changed = std::make_unique<std::atomic<bool>[]> (parameterIDs.size());
    subscriberCounts.assign (parameterIDs.size(), 0);

    for (size_t i = 0; i < parameterIDs.size(); ++i)
        changed[i].store (false);
}

ParameterHub::~ParameterHub()
{
    stopTimer();

    for (size_t i = 0; i < parameterIDs.size(); ++i)
        if (subscriberCounts[i] > 0)
            state.removeParameterListener (parameterIDs[i], this);

    // Comes after the listeners are removed, because until then another thread could request a new
    // update.
    cancelPendingUpdate();
}

//==============================================================================
ParameterHub::Subscription::Subscription (Subscription&& other) noexcept
    : hub (std::exchange (other.hub, nullptr)),
      id (other.id)
{
}

ParameterHub::Subscription& ParameterHub::Subscription::operator= (Subscription&& other) noexcept
{
    if (this != &other)
    {
        // Assigning an empty Subscription therefore ends the present one at once.
        if (hub != nullptr)
            hub->unsubscribe (id);

        hub = std::exchange (other.hub, nullptr);
        id = other.id;
    }

    return *this;
}

ParameterHub::Subscription::~Subscription()
{
    if (hub != nullptr)
        hub->unsubscribe (id);
}

//==============================================================================
ParameterHub::Subscription ParameterHub::subscribe (const juce::StringArray& parameterIDsToWatch, std::function<void()> onChange)
{
    Entry entry;
    entry.onChange = std::move (onChange);

    for (const auto& parameterID : parameterIDsToWatch)
    {
        const auto found = indexOfID.find (parameterID);

        // An unknown ID is skipped, so a subscription with only unknown IDs is valid but is never
        // called.
        if (found == indexOfID.end())
            continue;

        const auto index = found->second;
        entry.indices.push_back (index);

        // Only the first subscriber registers the hub with the state. An ID listed twice counts
        // twice and is stored twice, so unsubscribe() brings the count back correctly.
        if (subscriberCounts[(size_t) index]++ == 0)
        {
            // Clears a flag left from an earlier subscription, which would otherwise be delivered
            // as a new change.
            changed[(size_t) index].store (false);
            state.addParameterListener (parameterID, this);
        }
    }

    // IDs are not reused, so one copied by deliver() cannot come to mean a later entry.
    const auto id = nextId++;
    entries.emplace (id, std::move (entry));
    return { this, id };
}

ParameterHub::Subscription ParameterHub::everyTick (std::function<void()> onTick)
{
    Entry entry;
    entry.onTick = std::move (onTick);

    const auto id = nextId++;
    entries.emplace (id, std::move (entry));

    if (! isTimerRunning())
        startTimer (repaintIntervalMs);

    return { this, id };
}

void ParameterHub::unsubscribe (int id)
{
    const auto found = entries.find (id);

    if (found == entries.end())
        return;

    for (const auto index : found->second.indices)
        if (--subscriberCounts[(size_t) index] == 0)
            state.removeParameterListener (parameterIDs[(size_t) index], this);

    entries.erase (found);
}

//==============================================================================
void ParameterHub::parameterChanged (const juce::String& parameterID, float)
{
    // Called by the state after it stored the new value, so callbacks may read its raw values.
    const auto found = indexOfID.find (parameterID);

    if (found == indexOfID.end())
        return;

    // The flag comes before the request, so the delivery always sees this change.
    changed[(size_t) found->second].store (true, std::memory_order_release);

    // On the message thread subscribers are told before this call returns. From other threads,
    // requests made before the delivery merge into one.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        deliver();
    else
        triggerAsyncUpdate();
}

void ParameterHub::handleAsyncUpdate()
{
    deliver();
}

void ParameterHub::deliver()
{
    // A callback that changes a parameter itself is told of it on the next cycle, not from
    // inside its own call.
    if (isDelivering)
    {
        triggerAsyncUpdate();
        return;
    }

    const juce::ScopedValueSetter<bool> delivering (isDelivering, true);

    std::vector<bool> taken (parameterIDs.size(), false);

    // All flags are taken before any callback runs, so several subscribers to one parameter all
    // see its change, and a change made meanwhile raises the flag again for the next cycle.
    for (size_t i = 0; i < taken.size(); ++i)
        if (subscriberCounts[i] > 0)
            taken[i] = changed[i].exchange (false, std::memory_order_acq_rel);

    // A callback may subscribe or unsubscribe (a rebuilt panel): walk the IDs as they were, and
    // look each up again before calling it.
    std::vector<int> ids;
    ids.reserve (entries.size());

    for (const auto& [id, entry] : entries)
        ids.push_back (id);

    for (const auto id : ids)
    {
        const auto found = entries.find (id);

        if (found == entries.end() || found->second.onChange == nullptr)
            continue;

        const auto& indices = found->second.indices;

        // One call per entry, even when several of its parameters changed.
        if (std::any_of (indices.begin(), indices.end(), [&taken] (int i) { return taken[(size_t) i]; }))
            found->second.onChange(); // may erase the entry: nothing of it is used after this
    }
}

void ParameterHub::timerCallback()
{
    // Walks the live table, without the copy of IDs that deliver() makes, so an entry added or
    // erased here could invalidate the loop.
    for (const auto& [id, entry] : entries)
    {
        if (entry.onTick != nullptr)
            entry.onTick(); // must not subscribe or unsubscribe
    }
}

} // namespace wavelith
