// wavelith-render: runs the plug-in's processor over a WAV or AIFF file. See --help.

#include "Utf8CommandLine.h"
#include "render/RenderJob.h"

#include <juce_events/juce_events.h>

#include <iostream>

// JUCE is initialised first and stays up until renderMain has returned. Arguments that are not
// valid UTF-8 end the run with badCommandLine before any option is parsed; otherwise renderMain's
// exit code is passed on unchanged.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const wavelith::Utf8CommandLine commandLine (argc, argv);
    juce::String error;
    const auto arguments = wavelith::render::argumentsFromCommandLine (commandLine.argc(), commandLine.argv(), error);

    if (! arguments.has_value())
    {
        std::cerr << "wavelith-render: " << error.toRawUTF8() << '\n' << wavelith::render::seeHelp << '\n';
        return wavelith::render::badCommandLine;
    }

    return wavelith::render::renderMain (*arguments, std::cout, std::cerr);
}
