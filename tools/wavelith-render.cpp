// wavelith-render: runs the plug-in's processor over a WAV or AIFF file. See --help.

#include "render/RenderJob.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return wavelith::render::renderMain (arguments, std::cout, std::cerr);
}
