// wavelith-inspect: loads a VST3 bundle the way a host does and prints what the host sees:
// identity, buses, latency and every parameter with its default. With --moduleinfo it prints the
// bundle's moduleinfo.json instead, from the module's factory.
//
//   wavelith-inspect [--moduleinfo] [path/to/Wavelith.vst3]

#include "HostedPlugin.h"
#include "Utf8CommandLine.h"
#include "Vst3ModuleInfo.h"

#include <iostream>

namespace
{
void print (const juce::String& text)
{
    std::cout << text << '\n';
}

// Describes the layout in force at the time of the call, so main enables the buses first. An entry
// reads like "Main" Stereo (2 channels), and a direction without buses gives "none".
juce::String describeBuses (juce::AudioProcessor& processor, bool isInput)
{
    juce::StringArray buses;

    for (int i = 0; i < processor.getBusCount (isInput); ++i)
        if (auto* bus = processor.getBus (isInput, i))
            buses.add ("\"" + bus->getName() + "\" " + bus->getCurrentLayout().getDescription()
                       + " (" + juce::String (bus->getNumberOfChannels()) + " channels)");

    return buses.isEmpty() ? "none" : buses.joinIntoString (", ");
}
} // namespace

int main (int argc, char** argv)
{
    const wavelith::Utf8CommandLine commandLine (argc, argv);
    juce::StringArray arguments;

    // Starts at 1 to skip the program name.
    for (int i = 1; i < commandLine.argc(); ++i)
        arguments.add (juce::String::fromUTF8 (commandLine.argv()[i]));

    // Help wins over every other argument, even an unknown option, and returns before JUCE is
    // initialised or a bundle is touched.
    if (arguments.contains ("-h") || arguments.contains ("--help"))
    {
        std::cout << "Usage: wavelith-inspect [--moduleinfo] [path/to/Wavelith.vst3]\n\n"
                     "Loads a VST3 bundle (by default the one built with this tool) the way a host does and\n"
                     "prints what the host sees: identity, buses, latency and every parameter with its default.\n"
                     "--moduleinfo prints the bundle's moduleinfo.json instead, from the module's factory.\n";
        return 0;
    }

    const auto moduleInfo = arguments.contains ("--moduleinfo");
    // Takes out every occurrence, so a repeated flag is harmless and what remains should be at
    // most one path.
    arguments.removeString ("--moduleinfo");

    for (const auto& argument : arguments)
    {
        // A bundle whose name begins with a dash has to be given with a directory in front, such
        // as ./-name.vst3.
        if (argument.startsWith ("-"))
        {
            std::cerr << "wavelith-inspect: unknown option " << argument << "\nsee --help for the options\n";
            return 2;
        }
    }

    // Command line mistakes return 2, while a bundle that is missing or cannot be loaded returns
    // 1.
    if (arguments.size() > 1)
    {
        std::cerr << "wavelith-inspect: give one bundle at most\nsee --help for the options\n";
        return 2;
    }

    // Declared before the plug-in, so it is destroyed after it: hosting needs JUCE's message
    // manager for the instance's whole life.
    juce::ScopedJuceInitialiser_GUI juce;

    // getChildFile resolves a relative path against the working directory and returns an absolute
    // path as it is.
    const auto bundle = ! arguments.isEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0])
                                              : wavelith::hosting::getBuiltVst3Bundle();

    // Tests exists() rather than existsAsFile() because a VST3 bundle is usually a directory.
    if (! bundle.exists())
    {
        std::cerr << "wavelith-inspect: " << bundle.getFullPathName() << " does not exist\n";
        return 1;
    }

    // Read ahead of the branch because both outputs use it: the JSON is made from it, and the
    // listing prints its vendor and classes.
    const auto factory = wavelith::hosting::readVst3Factory (bundle);

    if (moduleInfo)
    {
        if (! factory.loaded)
        {
            std::cerr << "wavelith-inspect: cannot read the factory of " << bundle.getFullPathName() << '\n';
            return 1;
        }

        // The JSON needs only the factory and the bundle's name without extension, so this path
        // returns before loadVst3 is called.
        print (wavelith::hosting::makeVst3ModuleInfo (factory, bundle.getFileNameWithoutExtension()));
        return 0;
    }

    juce::String error;
    juce::PluginDescription description;
    // Uses the same rate and block length as prepareToPlay below. The description is filled
    // through the pointer and supplies the identity lines.
    auto plugin = wavelith::hosting::loadVst3 (bundle, 48000.0, 512, error, &description);

    if (plugin == nullptr)
    {
        std::cerr << "wavelith-inspect: cannot load " << bundle.getFullPathName() << ": " << error << '\n';
        return 1;
    }

    // Bus layouts must be changed while the plug-in is not prepared, so this comes before
    // prepareToPlay. Optional buses then appear below with their channels if the plug-in accepts
    // the layout.
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    print ("Bundle        " + bundle.getFullPathName());
    print ("Name          " + description.name);
    print ("Manufacturer  " + description.manufacturerName);
    print ("Category      " + description.category);
    print ("Version       " + description.version);
    print ("Factory       vendor \"" + factory.vendor + "\", url " + factory.url + ", e-mail " + factory.email
           + ", flags " + juce::String (factory.flags));

    for (const auto& c : factory.classes)
        print ("  class       " + c.category + ": \"" + c.name + "\", " + c.subCategories + ", version " + c.version
               + ", " + c.sdkVersion + ", cardinality " + juce::String (c.cardinality)
               + ", flags " + juce::String (c.classFlags) + ", id " + c.classID);

    print ("Inputs        " + describeBuses (*plugin, true));
    print ("Outputs       " + describeBuses (*plugin, false));
    // The juce::String around the first part makes the + signs join strings, since two plain
    // literals cannot be added. A plug-in with both directions prints "in out", one with neither
    // prints "none".
    print ("MIDI          " + juce::String (plugin->acceptsMidi() ? "in " : "") + (plugin->producesMidi() ? "out" : "")
           + (plugin->acceptsMidi() || plugin->producesMidi() ? "" : "none"));
    // Asked for after prepareToPlay, since a plug-in may settle its latency there and the figure
    // can depend on the sample rate.
    print ("Latency       " + juce::String (plugin->getLatencySamples()) + " samples at 48 kHz");
    print ("Tail          " + juce::String (plugin->getTailLengthSeconds()) + " s");

    const auto& parameters = plugin->getParameters();
    print ("Parameters    " + juce::String (parameters.size()));

    for (auto* parameter : parameters)
    {
        const auto defaultValue = parameter->getDefaultValue();
        // Numbers count from 1, so index 0 prints as "  1". The padding lines up the columns but
        // does not shorten anything, so a name over 28 characters pushes the rest of its line to
        // the right. The default appears twice: as the text a host would show and as the raw 0 to
        // 1 value.
        print ("  " + juce::String (parameter->getParameterIndex() + 1).paddedLeft (' ', 3) + "  "
               + parameter->getName (64).paddedRight (' ', 28)
               + " default " + parameter->getText (defaultValue, 32).paddedRight (' ', 10)
               + " (normalised " + juce::String (defaultValue, 6) + ")");
    }

    // Pairs with prepareToPlay, before the instance is destroyed on return.
    plugin->releaseResources();
    return 0;
}
