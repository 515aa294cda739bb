#include "lv2/Lv2MessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelith::lv2
{
Lv2MessageThread::Lv2MessageThread() : juce::Thread ("Wavelith LV2 message thread")
{
    startThread();
    started.wait (-1);
}

Lv2MessageThread::~Lv2MessageThread()
{
    signalThreadShouldExit();
    stopThread (-1);

    // The framework shuts down (framework's destructor) on the thread that let go last, which
    // becomes the message thread for it.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void Lv2MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();

    // runDispatchLoopUntil sleeps a millisecond whenever nothing is queued.
    while (! threadShouldExit())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace wavelith::lv2
