// wavelith-lv2-metadata <bundle.lv2>: mends the .ttl files the framework's LV2 helper wrote,
// from the plug-in's own parameters. The build runs it on every LV2 bundle it makes.

#include "lv2/Lv2Metadata.h"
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
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto result = wavelith::lv2::mendBundleMetadata (bundle, processor);

    if (result.failed())
    {
        std::cerr << "wavelith-lv2-metadata: " << result.getErrorMessage() << '\n';
        return 1;
    }

    return 0;
}
