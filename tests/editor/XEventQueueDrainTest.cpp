// Window events the X library read ahead of the framework's loop: a click that came in while
// a call waited for the server's answer must still reach the component.

// Before the framework's headers, which declare the display's types only with it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/XEventQueueDrain.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct ClickCounter : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    int downs = 0, ups = 0;
};

::Display* frameworksDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// A press and a release on the window, sent from a connection of our own as the server sends a
// click, then read off the framework's connection into the library's queue by a call that waits
// for the server's answer, as the framework's question where the pointer is does.
void clickReadAhead (::Window window)
{
    auto* own = XOpenDisplay (nullptr);
    ASSERT_NE (own, nullptr);

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow (own);
        event.xbutton.x = event.xbutton.y = 20;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent (own, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    XSync (own, False);
    XCloseDisplay (own);

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XSync (frameworksDisplay(), False);
}
} // namespace

TEST (XEventQueueDrain, AClickTheXLibraryReadAheadReachesTheComponent)
{
    ClickCounter counter;
    counter.setBounds (40, 40, 100, 100);
    counter.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    counter.setVisible (true);

    if (frameworksDisplay() == nullptr)
        GTEST_SKIP() << "no X display";

    // Shown, painted and idle: nothing more comes on the connection unless we send it.
    wavelith::test::runMessageLoopUntil ([] { return false; }, 500);

    const wavelith::XEventQueueDrain drain;
    clickReadAhead ((::Window) counter.getPeer()->getNativeHandle());

    EXPECT_TRUE (wavelith::test::runMessageLoopUntil ([&] { return counter.ups == 1; }, 2000))
        << "downs " << counter.downs << ", ups " << counter.ups;
    EXPECT_EQ (counter.downs, 1);
    counter.removeFromDesktop();
}
