// wavelith-lv2-metadata <bundle.lv2>: writes the bundle's .ttl files (manifest, plug-in and ports,
// editor) from the plug-in's own parameters. The build runs it on every LV2 bundle it makes.

#include "lv2/Lv2Turtle.h"
#include "processor/WavelithAudioProcessor.h"

#include <iostream>

using namespace wavelith;

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: wavelith-lv2-metadata <bundle.lv2>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    WavelithAudioProcessor processor;

    try
    {
        const lv2::PortLayout layout (processor);
        const auto identity = lv2::PluginIdentity::ofThisPlugin ((int) processor.getWetOversampling().maxLatencySamples());
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

        if (const auto result = lv2::Lv2Turtle::writeBundle (bundle, identity, layout); result.failed())
        {
            std::cerr << "wavelith-lv2-metadata: " << result.getErrorMessage() << '\n';
            return 1;
        }
    }
    catch (const std::logic_error& e)
    {
        std::cerr << "wavelith-lv2-metadata: " << e.what() << '\n';
        return 1;
    }

    return 0;
}
