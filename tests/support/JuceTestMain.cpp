// GoogleTest entry point for test programs that use the framework: the message manager exists
// for the whole run and the calling thread is the message thread, as in a host.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
 #include <X11/Xlibint.h> // the connection's own resource IDs

 #include <cstdio>
 #include <cstdlib>

namespace
{
// The framework installs no X error handler inside a host, and Xlib's default one ends the
// process. Hosts install their own, and so does this one: a request about another client's
// window (the focus window, say) may meet it already gone, which is no fault of ours; an error
// about a resource of the connection that made the request is one, and fails the test loudly.
int onXError (Display* display, XErrorEvent* error)
{
    const auto* connection = reinterpret_cast<const _XDisplay*> (display);

    if ((error->resourceid & ~connection->resource_mask) != connection->resource_base)
        return 0;

    char text[256] {};
    XGetErrorText (display, error->error_code, text, (int) sizeof (text));
    std::fprintf (stderr, "X error on this process's own resource 0x%lx: %s (request %d.%d)\n",
                  error->resourceid, text, (int) error->request_code, (int) error->minor_code);
    std::abort();
}
} // namespace
#endif

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
   #if JUCE_LINUX
    XSetErrorHandler (onXError);
   #endif
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
