#pragma once

// Lets a test run the message loop for a while, as a host's event loop would between two calls,
// so that asynchronous deliveries (AsyncUpdater, timers, component updates) take place.
// Only public MessageManager calls: the framework's system-queue dispatcher is internal and no
// longer exported from JUCE 8. runDispatchLoopUntil exists because the plug-in's library is built
// with JUCE_MODAL_LOOPS_PERMITTED=1; with 0 ms it dispatches at most one batch of ready events.

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace wavelith::test
{
/** Runs the message loop until the condition holds or the time is up; returns the condition. */
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int timeoutMilliseconds = 2000)
{
    auto& messageManager = *juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        messageManager.runDispatchLoopUntil (0);
    }

    return true;
}

/** Dispatches every message already waiting on the message thread's queue, then returns.

    The queue is first in, first out: once a marker posted now has arrived, everything posted
    before it has been delivered too.
*/
inline void dispatchPendingMessages()
{
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
    runMessageLoopUntil ([&] { return arrived->load(); });
}

/** Runs the message loop for about the given time (timers fire, posted messages arrive). */
inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace wavelith::test
