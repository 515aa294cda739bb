#pragma once

#include <juce_events/juce_events.h>

namespace wavelith
{
/**
    Hands the framework the window events that the X library has already read.

    The framework's event loop reads the display's events when its connection has data to read.
    Any call that waits for the server's answer (asking where the pointer is, as the tooltips
    and our own views do on every tick) also reads the events that arrived before the answer,
    into the library's own queue; the connection then has nothing to read, and they wait there
    until the next event arrives. On a busy machine a button's release, a key or the end of a
    repaint could wait for the next movement of the mouse. This looks at the library's queue
    every 20 ms, which costs no call to the server, and has the framework handle what waits.
    Where there is no X display it does nothing.
*/
class XEventQueueDrain : private juce::Timer
{
public:
    XEventQueueDrain();
    ~XEventQueueDrain() override;

    /** Has the framework handle whatever the library has queued; true if there was any. */
    static bool handleQueuedEvents();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (XEventQueueDrain)
};

} // namespace wavelith
