/*
 * Sits between the host and the wrapper's plug-in by copying each side's C structure, replacing
 * some of its function pointers and finding the adapter again from the structure's address.
 * create() builds the pair, init() then learns the wrapper's extensions and the step names, and
 * the parameter and timer functions work from what init() stored. Timers have two IDs, one for the
 * wrapper and one from the host, and the list of them links init(), onMainThread() and onTimer().
 * destroy() ends the adapter, which owns itself once create() has returned.
 */
#include "ClapPluginAdapter.h"

#include "parameters/Parameters.h"

#include <clap-juce-extensions/clap-juce-extensions.h>

#include <algorithm>
#include <cmath>
#include <cstring>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace wavelith
{
namespace
{
// Set by createProcessor, taken by create(), on the thread that creates the plug-in.
thread_local juce::AudioProcessor* processorJustCreated = nullptr;

#if JUCE_LINUX
// True as soon as one event in the list is a parameter value. The space is compared as well as the
// type, because type numbers have their meaning only within their event space.
bool bringsParameterValue (const clap_input_events* events) noexcept
{
    if (events == nullptr)
        return false;

    for (uint32_t i = 0, n = events->size (events); i < n; ++i)
        if (const auto* header = events->get (events, i);
            header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_PARAM_VALUE)
            return true;

    return false;
}
#endif
} // namespace

juce::AudioProcessor* ClapPluginAdapter::createProcessor()
{
    // The factory call returns only a clap_plugin, so the processor is left in the thread-local
    // for create() to collect once that call is back.
    processorJustCreated = ::createPluginFilter();
    return processorJustCreated;
}

ClapPluginAdapter::ClapPluginAdapter (const clap_host* host)
    : realHost (host)
{
    // The copy keeps the host's data pointer and its other functions. Only get_extension is
    // replaced, so that the wrapper's request for timer support can be answered here.
    hostFace.host = *realHost;
    hostFace.host.get_extension = getHostExtension;
    hostFace.adapter = this;

    // These functions need nothing from the wrapper's extensions to be set. The parameter
    // extension's count and get_value are the wrapper's own and are filled in by init().
    hostTimerExtension = { registerTimer, unregisterTimer };
    parameterExtension.get_info = getParameterInfo;
    parameterExtension.value_to_text = valueToText;
    parameterExtension.text_to_value = textToValue;
    parameterExtension.flush = flushParameters;
    timerExtension.on_timer = onTimer;
}

const clap_plugin* ClapPluginAdapter::create (const clap_plugin_factory& frameworkFactory, const clap_host* host,
                                              const char* pluginID)
{
    if (host == nullptr || pluginID == nullptr)
        return nullptr;

    auto adapter = std::unique_ptr<ClapPluginAdapter> (new ClapPluginAdapter (host));
    // Cleared first, so that a pointer left by an earlier createProcessor() call on this thread
    // can't be mistaken for this plug-in's processor.
    processorJustCreated = nullptr;
    adapter->framework = frameworkFactory.create_plugin (&frameworkFactory, &adapter->hostFace.host, pluginID);
    adapter->processor = std::exchange (processorJustCreated, nullptr);

    if (adapter->framework == nullptr || adapter->processor == nullptr)
    {
        // A wrapper without a known processor is no use, as process() needs the processor's lock.
        // It is destroyed while the adapter still exists, since it holds a pointer to hostFace.
        if (adapter->framework != nullptr)
            adapter->framework->destroy (adapter->framework);

        return nullptr;
    }

    auto& plugin = adapter->pluginFace.plugin;
    // The whole structure is copied before the replacements below; the other order would overwrite
    // them. Functions not replaced stay the wrapper's and find their object through the copied
    // plugin_data.
    plugin = *adapter->framework;
    plugin.init = init;
    plugin.destroy = destroy;
    plugin.process = process;
    plugin.get_extension = getExtension;
    plugin.on_main_thread = onMainThread;
    adapter->pluginFace.adapter = adapter.get();
    // From here the host holds the only handle, and destroy() is what deletes the adapter.
    return &adapter.release()->pluginFace.plugin;
}

ClapPluginAdapter& ClapPluginAdapter::from (const clap_plugin* plugin)
{
    // The cast relies on the clap_plugin being the first member of PluginFace, so both have the
    // same address. It holds only for the pointer create() returned, not for the wrapper's own
    // `framework`.
    return *reinterpret_cast<const PluginFace*> (plugin)->adapter;
}

ClapPluginAdapter& ClapPluginAdapter::from (const clap_host* host)
{
    return *reinterpret_cast<const HostFace*> (host)->adapter;
}

//==============================================================================
bool ClapPluginAdapter::init (const clap_plugin* plugin)
{
    auto& self = from (plugin);

#if JUCE_LINUX
    // Only here does the wrapper register a timer, inside init(). A host's extensions may be
    // looked up from init() on, not before. Timers are held back only where the host has them
    // to give.
    const auto* timers = static_cast<const clap_host_timer_support*> (
        self.realHost->get_extension (self.realHost, CLAP_EXT_TIMER_SUPPORT));

    // Set before the wrapper's init(), because getHostExtension() offers timer support only when
    // this is set.
    if (timers != nullptr && timers->register_timer != nullptr && timers->unregister_timer != nullptr)
        self.realHostTimers = timers;

    self.isInitialising = true;
#endif
    const auto initialised = self.framework->init (self.framework);
    self.isInitialising = false;

    if (! initialised)
        return false;

    // Looked up after the wrapper's init() has succeeded, since CLAP allows a plug-in's extensions
    // to be queried only from then on.
    self.frameworkParameters = static_cast<const clap_plugin_params*> (
        self.framework->get_extension (self.framework, CLAP_EXT_PARAMS));
    self.frameworkTimer = static_cast<const clap_plugin_timer_support*> (
        self.framework->get_extension (self.framework, CLAP_EXT_TIMER_SUPPORT));

    if (self.frameworkParameters != nullptr)
    {
        // Passed on directly, without a function here in between: they are called with our
        // clap_plugin, whose plugin_data is the wrapper's.
        self.parameterExtension.count = self.frameworkParameters->count;
        self.parameterExtension.get_value = self.frameworkParameters->get_value;

        for (uint32_t i = 0, n = self.frameworkParameters->count (self.framework); i < n; ++i)
        {
            clap_param_info info {};

            // A parameter skipped here, or one without a string ID or a stepped declaration below,
            // gets no entry in stepNames and so keeps the wrapper's flags and texts.
            if (! self.frameworkParameters->get_info (self.framework, i, &info) || info.cookie == nullptr)
                continue;

            const auto* variant = static_cast<const JUCEParameterVariant*> (info.cookie);

            const auto* withID = dynamic_cast<const juce::AudioProcessorParameterWithID*> (variant->processorParam);
            const auto* declaration = withID != nullptr ? WavelithParameters::getDeclarations().find (withID->paramID) : nullptr;

            if (declaration != nullptr && declaration->isStepped())
                self.stepNames[info.id] = declaration->getStepNames();
        }
    }

    // Any timer in the list now was held back during init(). The requested callback leads to
    // onMainThread(), which registers it with the host.
    if (! self.timers.empty())
        self.realHost->request_callback (self.realHost);

    return true;
}

void ClapPluginAdapter::destroy (const clap_plugin* plugin)
{
    // The wrapper unregisters its timer through us while it goes.
    auto* self = &from (plugin);
    // The wrapper goes first: its calls to unregisterTimer() still need the adapter, its timer
    // list and hostFace.
    self->framework->destroy (self->framework);
    delete self;
}

clap_process_status ClapPluginAdapter::process (const clap_plugin* plugin, const clap_process* processData)
{
    auto& self = from (plugin);
    clap_process_status status;

    {
        // What the framework's own wrappers hold around a block. suspendProcessing holds it only
        // to set its flag, so a block waits here at most that long.
        const juce::ScopedLock lock (self.processor->getCallbackLock());
        status = self.framework->process (self.framework, processData);
    }

    // Outside the lock's scope, so the host is called without the processor's lock held.
    self.requestMessagesIfNeeded (processData->in_events);
    return status;
}

const void* ClapPluginAdapter::getExtension (const clap_plugin* plugin, const char* extensionID)
{
    auto& self = from (plugin);

    if (std::strcmp (extensionID, CLAP_EXT_PARAMS) == 0 && self.frameworkParameters != nullptr)
        return &self.parameterExtension;

#if JUCE_LINUX
    if (std::strcmp (extensionID, CLAP_EXT_TIMER_SUPPORT) == 0 && self.frameworkTimer != nullptr)
        return &self.timerExtension;
#endif

    return self.framework->get_extension (self.framework, extensionID);
}

void ClapPluginAdapter::onMainThread (const clap_plugin* plugin)
{
    auto& self = from (plugin);
    // Does nothing when no timer is waiting, which includes every host without timer support: the
    // list stays empty there, so the null realHostTimers is not used.
    self.registerHeldBackTimers();
    self.framework->on_main_thread (self.framework);

#if JUCE_LINUX
    // The wrapper's timer callback runs whatever messages are waiting; it ignores the ID (any
    // valid one will do).
    if (self.realHostTimers == nullptr && self.frameworkTimer != nullptr)
        self.frameworkTimer->on_timer (self.framework, 0);
#endif
}

void ClapPluginAdapter::requestMessagesIfNeeded (const clap_input_events* events) const noexcept
{
#if JUCE_LINUX
    if (realHostTimers == nullptr && bringsParameterValue (events))
        realHost->request_callback (realHost);
#else
    // Elsewhere the framework's messages run in the host's own message loop.
    juce::ignoreUnused (events);
#endif
}

//==============================================================================
bool ClapPluginAdapter::getParameterInfo (const clap_plugin* plugin, uint32_t index, clap_param_info* info)
{
    auto& self = from (plugin);

    if (! self.frameworkParameters->get_info (self.framework, index, info))
        return false;

    // Has to follow the wrapper's get_info, which fills in the ID looked up here and the flags
    // added to.
    if (const auto* names = self.findStepNames (info->id))
    {
        info->flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE;

        // Two names make a switch, which stays merely stepped; three or more make a choice.
        if (names->size() > 2)
            info->flags |= CLAP_PARAM_IS_ENUM;
    }

    return true;
}

bool ClapPluginAdapter::valueToText (const clap_plugin* plugin, clap_id parameterID, double value, char* text,
                                     uint32_t capacity)
{
    auto& self = from (plugin);
    const auto* names = self.findStepNames (parameterID);

    if (names == nullptr || text == nullptr || capacity == 0)
        return self.frameworkParameters->value_to_text (self.framework, parameterID, value, text, capacity);

    // Rounding an infinity or a NaN to an integer has no defined result, so no text is given for
    // them.
    if (! std::isfinite (value))
        return false;

    // Rounds to the nearest step and clamps to the list. With the names "Off" and "On", 0.6
    // becomes step 1, "On", while -3 becomes step 0 and 7 becomes step 1.
    const auto step = juce::jlimit (0, names->size() - 1, (int) std::lround (value));
    (*names)[step].copyToUTF8 (text, capacity);
    return true;
}

bool ClapPluginAdapter::textToValue (const clap_plugin* plugin, clap_id parameterID, const char* text, double* value)
{
    auto& self = from (plugin);

    if (const auto* names = self.findStepNames (parameterID); names != nullptr && text != nullptr)
    {
        // Spaces around the text and its case don't matter: " on " finds "On" and gives 1.0. Text
        // that is no step's name gives -1 and is left to the wrapper below.
        const auto step = names->indexOf (juce::String (juce::CharPointer_UTF8 (text)).trim(), true);

        if (step >= 0)
        {
            *value = (double) step;
            return true;
        }
    }

    return self.frameworkParameters->text_to_value (self.framework, parameterID, text, value);
}

void ClapPluginAdapter::flushParameters (const clap_plugin* plugin, const clap_input_events* in,
                                         const clap_output_events* out)
{
    auto& self = from (plugin);
    self.frameworkParameters->flush (self.framework, in, out);
    // A flush can bring parameter values without any block being processed, so it has to ask for
    // the callback just as process() does.
    self.requestMessagesIfNeeded (in);
}

const juce::StringArray* ClapPluginAdapter::findStepNames (clap_id parameterID) const
{
    const auto found = stepNames.find (parameterID);
    // The pointer is into the map, which only init() fills, so it remains usable after the lookup.
    // Null means the parameter is left to the wrapper.
    return found != stepNames.end() ? &found->second : nullptr;
}

//==============================================================================
void ClapPluginAdapter::onTimer (const clap_plugin* plugin, clap_id timerID)
{
    auto& self = from (plugin);

    // Translates the host's ID into the one the wrapper knows. If the wrapper was given 1 and the
    // host later issued 7, a call with 7 reaches the wrapper as 1.
    for (const auto& timer : self.timers)
        if (timer.hostID == timerID)
            self.frameworkTimer->on_timer (self.framework, timer.frameworkID);
}

const void* ClapPluginAdapter::getHostExtension (const clap_host* host, const char* extensionID)
{
    auto& self = from (host);

    // Null tells the wrapper that there are no timers. As this is the only way to registerTimer(),
    // realHostTimers is set whenever that function runs.
    if (std::strcmp (extensionID, CLAP_EXT_TIMER_SUPPORT) == 0)
        return self.realHostTimers != nullptr ? &self.hostTimerExtension : nullptr;

    return self.realHost->get_extension (self.realHost, extensionID);
}

bool ClapPluginAdapter::registerTimer (const clap_host* host, uint32_t periodMs, clap_id* timerID)
{
    auto& self = from (host);

    if (timerID == nullptr)
        return false;

    // The wrapper's ID comes from our own counter, so it can be returned at once and stays the
    // same when the host issues its ID later. An invalid host ID marks a timer as held back.
    Timer timer { self.nextTimerID++, CLAP_INVALID_ID, periodMs };

    // During init() the host may not know our timer callback yet: held back until it does.
    if (! self.isInitialising && ! self.realHostTimers->register_timer (self.realHost, periodMs, &timer.hostID))
        return false;

    // Reached only for a held-back or successfully registered timer; one the host refused leaves
    // no entry.
    self.timers.push_back (timer);
    *timerID = timer.frameworkID;
    return true;
}

bool ClapPluginAdapter::unregisterTimer (const clap_host* host, clap_id timerID)
{
    auto& self = from (host);
    const auto found = std::find_if (self.timers.begin(), self.timers.end(),
                                     [timerID] (const Timer& timer) { return timer.frameworkID == timerID; });

    if (found == self.timers.end())
        return false;

    // A timer still held back is unknown to the host, so removing its entry is enough to keep it
    // from ever being registered.
    if (found->hostID != CLAP_INVALID_ID)
        self.realHostTimers->unregister_timer (self.realHost, found->hostID);

    self.timers.erase (found);
    return true;
}

void ClapPluginAdapter::registerHeldBackTimers()
{
    // Timers that already have a host ID are passed over, so repeated main-thread callbacks don't
    // register them twice. After a refusal the ID is set back to invalid, whatever the host wrote
    // there, and the next callback tries again.
    for (auto& timer : timers)
        if (timer.hostID == CLAP_INVALID_ID)
            if (! realHostTimers->register_timer (realHost, timer.periodMs, &timer.hostID))
                timer.hostID = CLAP_INVALID_ID;
}

} // namespace wavelith
