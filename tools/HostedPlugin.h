#pragma once

// Loading the built plug-in the way a host does, for our tools and tests: through the
// framework's VST3 hosting, and, for what the framework does not show, straight from the
// module's plug-in factory.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace wavelith::hosting
{
/** The bundle the build produced (a compile definition of the tools and tests). */
juce::File getBuiltVst3Bundle();

/** The module binary inside a VST3 bundle folder, for this platform
    (`Contents/x86_64-linux/<name>.so`, `Contents/x86_64-win/<name>.vst3`).

    A file that is not a folder is taken as the module itself: on Windows a single-file
    `.vst3` is a module too.
*/
juce::File getVst3ModuleBinary (const juce::File& bundle);

/** Describes and instantiates the first plug-in of a VST3 bundle (its folder, or on Windows
    also the module file).

    @returns the instance, or null with a message in `error`; `description`, when given, is
             the instance's own (with its channel counts)
*/
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error,
                                                     juce::PluginDescription* description = nullptr);

/** One class of a VST3 module's factory, as getClassInfo2 reports it. */
struct Vst3ClassInfo
{
    juce::String category;
    juce::String name;
    juce::String subCategories;
    juce::String vendor;
    juce::String version;
    juce::String sdkVersion;
    int cardinality = 0;
    juce::uint32 classFlags = 0;
    juce::String classID; // 32 hex digits
};

/** What a VST3 module's factory says about itself and its classes. */
struct Vst3FactoryInfo
{
    bool loaded = false;
    juce::String vendor;
    juce::String url;
    juce::String email;
    juce::int32 flags = 0;
    std::vector<Vst3ClassInfo> classes;
};

/** Opens the module of a VST3 bundle, reads its factory and closes it again. */
Vst3FactoryInfo readVst3Factory (const juce::File& bundle);
} // namespace wavelith::hosting
