#pragma once

// The moduleinfo.json a VST3 bundle carries, so that hosts can list the plug-in without loading
// its module. JUCE 7's build does not write it; the Windows build makes it with
// `wavelith-inspect --moduleinfo` from the built module's own factory.

#include "HostedPlugin.h"

namespace wavelith::hosting
{
/** The JSON of `Contents/Resources/moduleinfo.json` for a module of this platform whose factory
    reported `factory`; on Windows the class IDs are written in COM byte order, as hosts read them.

    @param moduleName  the bundle's name without its extension ("Wavelith")
*/
juce::String makeVst3ModuleInfo (const Vst3FactoryInfo& factory, const juce::String& moduleName);
} // namespace wavelith::hosting
