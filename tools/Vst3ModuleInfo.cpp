/*
 * Turns a factory's report into JSON text by nesting juce::var objects and arrays, then
 * serialising the whole tree at the end. Class IDs are reordered on Windows only; the other values
 * come from the report or are derived from it, apart from the module name and the empty snapshot
 * lists.
 */
#include "Vst3ModuleInfo.h"

#include <pluginterfaces/base/ipluginbase.h>

namespace wavelith::hosting
{
namespace
{
// A TUID's first three fields are little-endian integers in a COM GUID; the SDK prints them as
// numbers, so their bytes swap places in the text.
juce::String toComOrder (const juce::String& hex)
{
    // The offsets below suit only 32 digits, so text of another length is returned unchanged.
    if (hex.length() != 32)
        return hex;

    // Positions and counts are in bytes, each two hex digits wide; whole pairs change places,
    // never the digits within a pair.
    const auto bytes = [&] (int first, int count)
    {
        juce::String reversed;

        for (int i = count - 1; i >= 0; --i)
            reversed += hex.substring ((first + i) * 2, (first + i) * 2 + 2);

        return reversed;
    };

    // For example, 00112233445566778899AABBCCDDEEFF becomes 33221100554477668899AABBCCDDEEFF: the
    // last eight bytes keep their order.
    return bytes (0, 4) + bytes (4, 2) + bytes (6, 2) + hex.substring (16);
}

juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto object = std::make_unique<juce::DynamicObject>();

    for (const auto& [name, value] : properties)
        object->setProperty (name, value);

    // The var takes over the reference-counted object, so the unique_ptr must let go of it.
    return juce::var (object.release());
}
} // namespace

juce::String makeVst3ModuleInfo (const Vst3FactoryInfo& factory, const juce::String& moduleName)
{
   #if JUCE_WINDOWS
    constexpr auto comClassIds = true;
   #else
    constexpr auto comClassIds = false;
   #endif

    juce::Array<juce::var> classes;

    for (const auto& c : factory.classes)
    {
        juce::Array<juce::var> subCategories;

        // "Fx|Distortion" becomes an array of two strings, and an empty text gives an empty array.
        for (const auto& category : juce::StringArray::fromTokens (c.subCategories, "|", {}))
            subCategories.add (category);

        // The class flags are cast because juce::var has no constructor for an unsigned 32-bit
        // integer.
        classes.add (objectOf ({ { "CID", comClassIds ? toComOrder (c.classID) : c.classID },
                                 { "Category", c.category },
                                 { "Name", c.name },
                                 { "Vendor", c.vendor },
                                 { "Version", c.version },
                                 { "SDKVersion", c.sdkVersion },
                                 { "Sub Categories", subCategories },
                                 { "Class Flags", (int) c.classFlags },
                                 { "Cardinality", c.cardinality },
                                 { "Snapshots", juce::Array<juce::var>() } }));
    }

    const auto flags = factory.flags;
    // The version at the top level is that of the first class, or empty if there are no classes.
    // The flag bits are written as separate booleans.
    const auto info = objectOf (
        { { "Name", moduleName },
          { "Version", factory.classes.empty() ? juce::String() : factory.classes.front().version },
          { "Factory Info",
            objectOf ({ { "Vendor", factory.vendor },
                        { "URL", factory.url },
                        { "E-Mail", factory.email },
                        { "Flags",
                          objectOf ({ { "Unicode", (flags & Steinberg::PFactoryInfo::kUnicode) != 0 },
                                      { "Classes Discardable", (flags & Steinberg::PFactoryInfo::kClassesDiscardable) != 0 },
                                      { "Component Non Discardable",
                                        (flags & Steinberg::PFactoryInfo::kComponentNonDiscardable) != 0 } }) } }) },
          { "Classes", classes } });

    return juce::JSON::toString (info);
}
} // namespace wavelith::hosting
