#pragma once

// Lets a test run the message loop for a while, as a host's event loop would between two calls,
// so that asynchronous deliveries (AsyncUpdater, timers, component updates) take place.
// The framework keeps its modal loops off on Linux, so this uses its system-queue dispatcher.

#include <juce_events/juce_events.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace wavelith::test
{
/** Dispatches every message already waiting on the message thread's queue, then returns. */
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** Runs the message loop for about the given time (timers fire, posted messages arrive). */
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int timeoutMilliseconds = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace wavelith::test
