/*
 * Two separate routes lead into a VST3 bundle. loadVst3 lets JUCE scan it and create the first
 * type found, while readVst3Factory opens the module binary itself and copies what the plug-in
 * factory reports into plain strings and numbers. The direct route depends on its order: module
 * entry, factory, queries, releases, module exit, and last the unloading, which the
 * DynamicLibrary's destructor does on return.
 */
#include "HostedPlugin.h"

#include "JuceCompat.h"

#include <pluginterfaces/base/ipluginbase.h>

namespace wavelith::hosting
{
juce::File getBuiltVst3Bundle()
{
    return juce::File (WAVELITH_VST3_BUNDLE);
}

juce::File getVst3ModuleBinary (const juce::File& bundle)
{
    if (! bundle.isDirectory())
        return bundle;

   #if JUCE_WINDOWS
    // The Windows module repeats the folder's full name, extension included, whereas the Linux one
    // swaps the extension for .so.
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
   #else
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
   #endif
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error, juce::PluginDescription* description)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
   #if JUCE_WINDOWS
    // The framework's Windows hosting (JUCE 7) opens the path it is given as the DLL itself.
    format.findAllTypesForFile (found, getVst3ModuleBinary (bundle).getFullPathName());
   #else
    format.findAllTypesForFile (found, bundle.getFullPathName());
   #endif

    if (found.isEmpty())
    {
        // An empty scan gives no reason of its own, so the message is made here; later failures
        // are described by createInstanceFromDescription.
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return {};
    }

    // A failed creation returns null, so the instance is tested before its description is read,
    // and the caller's description then stays as it was.
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);

    // The instance's own description: a scan that reads the bundle's moduleinfo.json (JUCE 8)
    // does not know the channel counts, the instance does.
    if (description != nullptr && instance != nullptr)
        *description = instance->getPluginDescription();

    return instance;
}

namespace
{
// The factory's texts sit in fixed-size arrays, and one that fills its array has no terminator.
// strnlen bounds the read: with a capacity of 64 and no zero byte, exactly 64 bytes are decoded.
juce::String fromTChars (const Steinberg::char8* text, size_t capacity)
{
    return juce::String::fromUTF8 (text, (int) strnlen (text, capacity));
}

juce::String hexOf (const Steinberg::TUID id)
{
    // The size is taken from the type because the parameter has decayed to a pointer, whose size
    // would cut the ID short. A group size of 0 leaves out spaces, so 16 bytes give 32 digits.
    return juce::String::toHexString (id, (int) sizeof (Steinberg::TUID), 0).toUpperCase();
}
} // namespace

Vst3FactoryInfo readVst3Factory (const juce::File& bundle)
{
    // Stays at its defaults, with loaded false, if the module cannot be opened or entered or has
    // no factory.
    Vst3FactoryInfo info;
    juce::DynamicLibrary module;

    if (! module.open (getVst3ModuleBinary (bundle).getFullPathName()))
        return info;

    // The module's entry and exit as the VST3 SDK names them on each platform.
   #if JUCE_WINDOWS
    using EntryFunction = bool (PLUGIN_API*)();
    using ExitFunction = bool (PLUGIN_API*)();
    auto entry = reinterpret_cast<EntryFunction> (module.getFunction ("InitDll"));
    auto exit = reinterpret_cast<ExitFunction> (module.getFunction ("ExitDll"));
    const auto enter = [&] { return entry(); };
   #else
    using EntryFunction = bool (PLUGIN_API*) (void*);
    using ExitFunction = bool (PLUGIN_API*)();
    auto entry = reinterpret_cast<EntryFunction> (module.getFunction ("ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunction> (module.getFunction ("ModuleExit"));
    // The Linux entry function takes the handle of the loaded library, unlike InitDll, which takes
    // nothing; the lambda hides that difference from the code below.
    const auto enter = [&] { return entry (module.getNativeHandle()); };
   #endif
    using FactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();
    auto getFactory = reinterpret_cast<FactoryFunction> (module.getFunction ("GetPluginFactory"));

    // A module without an entry function is still read, but one whose entry returns false is
    // neither queried nor exited.
    if (getFactory != nullptr && (entry == nullptr || enter()))
    {
        if (auto* factory = getFactory())
        {
            Steinberg::PFactoryInfo factoryInfo;

            if (factory->getFactoryInfo (&factoryInfo) == Steinberg::kResultOk)
            {
                // Depends on getFactoryInfo alone; the classes below are read whether or not it
                // succeeded.
                info.loaded = true;
                info.vendor = fromTChars (factoryInfo.vendor, sizeof (factoryInfo.vendor));
                info.url = fromTChars (factoryInfo.url, sizeof (factoryInfo.url));
                info.email = fromTChars (factoryInfo.email, sizeof (factoryInfo.email));
                info.flags = factoryInfo.flags;
            }

            Steinberg::IPluginFactory2* factory2 = nullptr;

            // A factory that offers only the base interface keeps its vendor details but leaves
            // classes empty.
            if (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)) == Steinberg::kResultOk
                && factory2 != nullptr)
            {
                for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
                {
                    Steinberg::PClassInfo2 classInfo;

                    // A class that cannot be read is skipped, so the list can be shorter than
                    // countClasses and its positions need not match factory indices.
                    if (factory2->getClassInfo2 (i, &classInfo) != Steinberg::kResultOk)
                        continue;

                    // Every text is copied into a juce::String, so the result outlives the
                    // module's memory.
                    Vst3ClassInfo c;
                    c.category = fromTChars (classInfo.category, sizeof (classInfo.category));
                    c.name = fromTChars (classInfo.name, sizeof (classInfo.name));
                    c.subCategories = fromTChars (classInfo.subCategories, sizeof (classInfo.subCategories));
                    c.vendor = fromTChars (classInfo.vendor, sizeof (classInfo.vendor));
                    c.version = fromTChars (classInfo.version, sizeof (classInfo.version));
                    c.sdkVersion = fromTChars (classInfo.sdkVersion, sizeof (classInfo.sdkVersion));
                    c.cardinality = classInfo.cardinality;
                    c.classFlags = classInfo.classFlags;
                    c.classID = hexOf (classInfo.cid);
                    info.classes.push_back (c);
                }

                // queryInterface added a reference of its own, which is released separately from
                // the one getFactory handed over.
                factory2->release();
            }

            factory->release();
        }

        // Runs after the releases, since the factory's code belongs to the module, and also when
        // getFactory returned null, to balance the successful entry.
        if (exit != nullptr)
            exit();
    }

    return info;
}
} // namespace wavelith::hosting
