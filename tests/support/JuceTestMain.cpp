// GoogleTest entry point for test programs that use the framework: the message manager exists
// for the whole run and the calling thread is the message thread, as in a host.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
