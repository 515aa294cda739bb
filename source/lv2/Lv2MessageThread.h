#pragma once

#include <juce_events/juce_events.h>

#include <type_traits>

namespace wavelith::lv2
{
//==============================================================================
/**
    The framework's message thread for every instance in the host's process, shared through a
    juce::SharedResourcePointer: it initialises the framework, runs its message loop (timers,
    asynchronous updates, the editor's window events) and shuts it down when the last instance
    lets go.

    An LV2 host runs no message loop of the framework's, and calls a plug-in from several threads
    of its own. So one thread of ours stays the framework's message thread for the whole life of
    the instances, with or without an editor open: the processor's message-thread work (the
    oversampling reconfiguration among it) keeps running whether or not a host calls the editor's
    idle function, and no host thread ever becomes the message thread. Host calls that must run
    there go through callFunctionOnMessageThread.
*/
class Lv2MessageThread : private juce::Thread
{
public:
    Lv2MessageThread();
    ~Lv2MessageThread() override;

    /** Runs `function` on the message thread and waits until it has returned. */
    template <typename Function>
    static void callAndWait (Function&& function)
    {
        juce::MessageManager::getInstance()->callFunctionOnMessageThread (
            [] (void* f) -> void*
            {
                (*static_cast<std::remove_reference_t<Function>*> (f)) ();
                return nullptr;
            },
            &function);
    }

private:
    void run() override;

    juce::ScopedJuceInitialiser_GUI framework;
    juce::WaitableEvent started;

    JUCE_DECLARE_NON_COPYABLE (Lv2MessageThread)
};
} // namespace wavelith::lv2
