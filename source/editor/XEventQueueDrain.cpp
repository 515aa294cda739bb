// Before the framework's headers, which declare the display's types and their own X classes
// only with it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/XEventQueueDrain.h"

#include "JuceCompat.h"

namespace wavelith
{
XEventQueueDrain::XEventQueueDrain()
{
   #if JUCE_LINUX || JUCE_BSD
    // Often enough that nothing a hand does waits noticeably; the check costs no call to the server.
    startTimer (20);
   #endif
}

XEventQueueDrain::~XEventQueueDrain() = default;

bool XEventQueueDrain::handleQueuedEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    auto& x = *juce::X11Symbols::getInstance();
    const auto queued = [&]
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return x.xEventsQueued (display, QueuedAlready);
    }();

    if (queued <= 0)
        return false;

    // The framework's own handler for the connection, which reads until the queue is empty.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x.xConnectionNumber (display));
    return true;
   #else
    return false;
   #endif
}

void XEventQueueDrain::timerCallback()
{
    handleQueuedEvents();
}

} // namespace wavelith
