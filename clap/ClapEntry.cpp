// The module's CLAP entry point: the extensions' wrapper's own, under another name (see
// CMakeLists.txt), with a plug-in factory that puts a ClapPluginAdapter around each instance.

#include "ClapPluginAdapter.h"

#include <cstring>

extern "C" const clap_plugin_entry wavelithFrameworkClapEntry;

// The wrapper's factory calls this in place of createPluginFilter.
juce::AudioProcessor* JUCE_CALLTYPE wavelithCreateClapProcessor();

juce::AudioProcessor* JUCE_CALLTYPE wavelithCreateClapProcessor()
{
    return wavelith::ClapPluginAdapter::createProcessor();
}

namespace
{
const clap_plugin_factory* getFrameworkFactory()
{
    return static_cast<const clap_plugin_factory*> (wavelithFrameworkClapEntry.get_factory (CLAP_PLUGIN_FACTORY_ID));
}

uint32_t getPluginCount (const clap_plugin_factory*)
{
    return getFrameworkFactory()->get_plugin_count (getFrameworkFactory());
}

const clap_plugin_descriptor* getPluginDescriptor (const clap_plugin_factory*, uint32_t index)
{
    return getFrameworkFactory()->get_plugin_descriptor (getFrameworkFactory(), index);
}

const clap_plugin* createPlugin (const clap_plugin_factory*, const clap_host* host, const char* pluginID)
{
    return wavelith::ClapPluginAdapter::create (*getFrameworkFactory(), host, pluginID);
}

const clap_plugin_factory pluginFactory { getPluginCount, getPluginDescriptor, createPlugin };

bool initEntry (const char* path)
{
    return wavelithFrameworkClapEntry.init (path);
}

void deinitEntry()
{
    wavelithFrameworkClapEntry.deinit();
}

const void* getFactory (const char* factoryID)
{
    if (factoryID != nullptr && std::strcmp (factoryID, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &pluginFactory;

    return wavelithFrameworkClapEntry.get_factory (factoryID);
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry { CLAP_VERSION_INIT, initEntry, deinitEntry, getFactory };
