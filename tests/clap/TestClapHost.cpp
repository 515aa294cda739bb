/*
 * Loads one CLAP module into this process and plays the host's part towards the single plug-in it
 * offers. Construction takes the module from entry to factory to an initialised instance, and a
 * failed step leaves a message in error and ends the sequence. The plug-in's requests come back
 * through static callbacks that find their host by host_data and mostly just set flags or
 * counters, so nothing happens until the test calls restartIfRequested() or runMainThread().
 * Breaches of the host's rules are collected in violations. The constructing thread counts as the
 * main thread, and audio work runs on short-lived threads that are joined before the call returns.
 */
#include "clap/TestClapHost.h"

#include <cstring>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace wavelith::test
{
// The list given to the plug-in points back at this object through ctx, so the object must keep
// its address and outlive the call that uses the list.
ClapEvents::ClapEvents (const std::vector<ClapParameterChange>& changes)
{
    for (const auto& change : changes)
    {
        clap_event_param_value event {};
        // Time 0 puts the changes at the first sample of the block, in the order they were given.
        event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = change.id;
        event.cookie = nullptr; // allowed: hosts need not keep cookies
        event.note_id = -1;
        // In CLAP -1 is the wildcard: the change is for the parameter as a whole, not for one
        // note, port, channel or key.
        event.port_index = event.channel = event.key = -1;
        event.value = change.value;
        events.push_back (event);
    }

    list.ctx = this;
    list.size = [] (const clap_input_events* l) { return (uint32_t) static_cast<const ClapEvents*> (l->ctx)->events.size(); };
    list.get = [] (const clap_input_events* l, uint32_t index) -> const clap_event_header*
    {
        const auto& events = static_cast<const ClapEvents*> (l->ctx)->events;
        return index < events.size() ? &events[index].header : nullptr;
    };
}

namespace
{
// Accepts the plug-in's output events and drops them, so parameter changes it sends back are not
// seen by the tests.
const clap_output_events ignoredOutput { nullptr, [] (const clap_output_events*, const clap_event_header*) { return true; } };

// Collects what the plug-in saves. A write is taken whole, so the plug-in gets its full size back
// and has no remainder to send.
struct OutputStream
{
    juce::MemoryBlock data;
    clap_ostream stream { this, [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
                          {
                              static_cast<OutputStream*> (s->ctx)->data.append (buffer, (size_t) size);
                              return (int64_t) size;
                          } };
};

// Feeds a state to the plug-in. The block is held by reference and must outlive the stream. A
// state of 2500 bytes arrives as 1000, 1000 and 500 at most, and then 0, which is CLAP's end of
// stream.
struct InputStream
{
    const juce::MemoryBlock& data;
    size_t position = 0;
    clap_istream stream { this, [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
                          {
                              auto& self = *static_cast<InputStream*> (s->ctx);
                              // Short reads, as a host reading a file may give them.
                              const auto n = std::min ({ (size_t) size, self.data.getSize() - self.position, (size_t) 1000 });
                              std::memcpy (buffer, static_cast<const char*> (self.data.getData()) + self.position, n);
                              self.position += n;
                              return (int64_t) n;
                          } };
};
} // namespace

//==============================================================================
TestClapHost::TestClapHost (const juce::File& module, Options optionsToUse)
    : options (optionsToUse),
      mainThread (std::this_thread::get_id())
{
    // Filled in before the module is opened: create_plugin() is handed the address of this struct,
    // and the plug-in may call back through it from then on.
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Wavelith test host";
    host.vendor = "quorvel";
    host.url = "";
    host.version = "1";
    host.get_extension = getHostExtension;
    host.request_restart = requestRestart;
    host.request_process = requestProcess;
    host.request_callback = requestCallback;

    if (! library.open (module.getFullPathName()))
    {
        error = "cannot open " + module.getFullPathName();
        return;
    }

    // clap_entry is an exported struct, not a function; the lookup is used for its address alone.
    entry = static_cast<const clap_plugin_entry*> (library.getFunction ("clap_entry"));

    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version)
        || ! entry->init (module.getFullPathName().toRawUTF8()))
    {
        error = "no usable clap_entry";
        // A null entry keeps the destructor from calling deinit() without a successful init(). The
        // failures further down leave entry set, so there deinit() still follows.
        entry = nullptr;
        return;
    }

    const auto* factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factory == nullptr || factory->get_plugin_count (factory) != 1)
    {
        error = "the factory does not offer exactly one plug-in";
        return;
    }

    // clap-host's order: create, init, and only then look up the plug-in's extensions.
    plugin = factory->create_plugin (factory, &host, factory->get_plugin_descriptor (factory, 0)->id);

    // Set between creation and init(), so that a plug-in asking for host extensions from within
    // create_plugin() is recorded as a violation.
    initStarted = true;

    if (plugin == nullptr || ! plugin->init (plugin))
    {
        error = "the plug-in was not created or did not initialise";
        plugin = nullptr;
        return;
    }

    // The plug-in's timer callback is fetched before the flag goes up, because register_timer()
    // refuses until the flag is set and then checks this pointer. It is null for a plug-in without
    // timer support.
    pluginTimers = static_cast<const clap_plugin_timer_support*> (getExtension (CLAP_EXT_TIMER_SUPPORT));
    extensionsLookedUp = true;
}

TestClapHost::~TestClapHost()
{
    // Teardown mirrors the loading order: stop and deactivate, destroy the instance, then deinit()
    // the module it came from.
    if (plugin != nullptr)
    {
        if (isActive)
            deactivate();

        plugin->destroy (plugin);
    }

    if (entry != nullptr)
        entry->deinit();
}

TestClapHost& TestClapHost::from (const clap_host* h)
{
    return *static_cast<TestClapHost*> (h->host_data);
}

const clap_plugin_descriptor* TestClapHost::getDescriptor() const noexcept
{
    return plugin != nullptr ? plugin->desc : nullptr;
}

// Needs a loaded plug-in: plugin is dereferenced unchecked. The result is null for an extension
// the plug-in does not offer.
const void* TestClapHost::getExtension (const char* extensionID) const
{
    return plugin->get_extension (plugin, extensionID);
}

//==============================================================================
const void* TestClapHost::getHostExtension (const clap_host* h, const char* extensionID)
{
    // These tables are shared by all hosts in the process, so the callbacks capture nothing and
    // reach their own instance through from(). Any thread other than the constructing one passes
    // as the audio thread.
    static const clap_host_thread_check threadCheck {
        [] (const clap_host* hh) { return std::this_thread::get_id() == from (hh).mainThread; },
        [] (const clap_host* hh) { return std::this_thread::get_id() != from (hh).mainThread; }
    };
    static const clap_host_latency latency { [] (const clap_host* hh)
                                             {
                                                 auto& self = from (hh);
                                                 // Counted even when the thread is wrong, so a test
                                                 // can check the number of changes and the threading
                                                 // separately.
                                                 ++self.latencyChanges;

                                                 if (std::this_thread::get_id() != self.mainThread)
                                                     self.violations.add ("latency.changed() off the main thread");
                                             } };
    static const clap_host_params params {
        [] (const clap_host* hh, clap_param_rescan_flags) { ++from (hh).rescans; },
        [] (const clap_host*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host* hh) { from (hh).callbackPending = true; }
    };
    static const clap_host_state state { [] (const clap_host*) {} };
    static const clap_host_log log { [] (const clap_host* hh, clap_log_severity severity, const char* message)
                                     {
                                         // CLAP's two misbehaviour severities rank above the error
                                         // level, so they become violations too; warnings and
                                         // below are ignored.
                                         if (severity >= CLAP_LOG_ERROR)
                                             from (hh).violations.add (juce::String ("log: ") + message);
                                     } };
    static const clap_host_timer_support timerSupport {
        [] (const clap_host* hh, uint32_t periodMs, clap_id* id)
        {
            auto& self = from (hh);

            // What clap-host refuses (and aborts on): a timer before the host could look up the
            // plug-in's timer callback.
            if (! self.extensionsLookedUp)
            {
                self.violations.add ("register_timer() during init(), before the host looked up the plug-in's extensions");
                return false;
            }

            if (self.pluginTimers == nullptr || self.pluginTimers->on_timer == nullptr)
            {
                self.violations.add ("register_timer() without clap_plugin_timer_support.on_timer()");
                return false;
            }

            *id = self.nextTimerID++;
            self.timers[*id] = periodMs;
            return true;
        },
        [] (const clap_host* hh, clap_id id) { return from (hh).timers.erase (id) == 1; }
    };

    static const clap_host_gui gui {
        [] (const clap_host*) {},
        [] (const clap_host* hh, uint32_t width, uint32_t height)
        {
            // The request is only noted and accepted; no window is resized here.
            from (hh).requestedEditorSize = { (int) width, (int) height };
            return true;
        },
        [] (const clap_host*) { return false; },
        [] (const clap_host*) { return false; },
        [] (const clap_host*, bool) {}
    };

    auto& self = from (h);

    // An early query is recorded but still answered, so loading continues and the test reports the
    // breach at its end.
    if (! self.initStarted)
        self.violations.add (juce::String ("host get_extension(") + extensionID + ") before init()");

    if (std::strcmp (extensionID, CLAP_EXT_GUI) == 0)
        return &gui;
    if (std::strcmp (extensionID, CLAP_EXT_THREAD_CHECK) == 0)
        return &threadCheck;
    if (std::strcmp (extensionID, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp (extensionID, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp (extensionID, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (extensionID, CLAP_EXT_LOG) == 0)
        return &log;
    // Without the option the plug-in gets null, as from a host that has no timers, and has to
    // manage without them.
    if (std::strcmp (extensionID, CLAP_EXT_TIMER_SUPPORT) == 0 && self.options.timerSupport)
        return &timerSupport;

    return nullptr;
}

void TestClapHost::requestRestart (const clap_host* h)
{
    // The counter keeps the total, while the flag merges requests: three before the next
    // restartIfRequested() lead to one restart.
    ++from (h).restartRequests;
    from (h).restartPending = true;
}

void TestClapHost::requestProcess (const clap_host*) {}

void TestClapHost::requestCallback (const clap_host* h)
{
    ++from (h).callbackRequests;
    from (h).callbackPending = true;
}

//==============================================================================
bool TestClapHost::activate (double sampleRate, uint32_t blockLength)
{
    if (! plugin->activate (plugin, sampleRate, 1, blockLength))
        return false;

    // Set before processing starts, so the destructor deactivates the plug-in even if
    // start_processing() fails. The rate and block length are kept for restartIfRequested().
    isActive = true;
    activeRate = sampleRate;
    activeBlockLength = blockLength;
    bool started = false;
    runOnAudioThread ([&] { started = plugin->start_processing (plugin); });
    return started;
}

void TestClapHost::deactivate()
{
    // CLAP wants stop_processing() on the audio thread and deactivate() on the main thread, in
    // this order.
    runOnAudioThread ([&] { plugin->stop_processing (plugin); });
    plugin->deactivate (plugin);
    isActive = false;
}

bool TestClapHost::restartIfRequested()
{
    // Cleared before the restart, so a request the plug-in makes while being reactivated stays
    // pending for the next call.
    if (! restartPending.exchange (false))
        return false;

    deactivate();
    activate (activeRate, activeBlockLength);
    return true;
}

// Runs rounds until one neither starts with a callback pending nor leaves one; the limit of 100
// stops a plug-in that keeps asking. Returns the number of on_main_thread() calls, not counting
// timers. A single request takes two rounds, returns 1 and, with allTimers, fires the timers
// twice.
int TestClapHost::runMainThread (bool allTimers)
{
    int ran = 0;

    for (int round = 0; round < 100; ++round)
    {
       #if JUCE_WINDOWS
        // There the plug-in's messages are window messages of this thread, which a host's message
        // loop dispatches: all that are waiting, and those they post in turn.
        for (MSG message; PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE);)
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
       #endif
        // Taken and cleared before the call, so a request made inside on_main_thread() earns
        // another round.
        const auto pending = callbackPending.exchange (false);

        if (pending)
        {
            plugin->on_main_thread (plugin);
            ++ran;
        }

        // Timers fire once a round whatever their period, without waiting. The loop walks a copy
        // because on_timer() may register or unregister timers, which would upset iteration over
        // the live map.
        if (allTimers && pluginTimers != nullptr)
            for (const auto& timer : std::map<clap_id, uint32_t> (timers))
                pluginTimers->on_timer (plugin, timer.first);

        if (! pending && ! callbackPending)
            break;
    }

    return ran;
}

// A fresh thread makes the plug-in's thread check see an audio thread. The join lets the work
// capture locals by reference, and keeps the calling thread from running plug-in code at the same
// time.
void TestClapHost::runOnAudioThread (const std::function<void()>& work)
{
    std::thread thread ([&] { work(); });
    thread.join();
}

// Processes one block on the calling thread, which must not be the main one; a caller with its own
// audio thread can thus measure the call alone. Two channels are required, and numFrames must not
// exceed the activated block length.
void TestClapHost::processBlock (float* const* channels, uint32_t numFrames, const ClapEvents& events)
{
    float* inputChannels[2] = { channels[0], channels[1] };
    float* outputChannels[2] = { channels[0], channels[1] }; // in place, as hosts often do
    // The zero constant mask promises nothing about silent or constant channels, so the plug-in
    // has to read the samples.
    clap_audio_buffer input { inputChannels, nullptr, 2, 0, 0 };
    clap_audio_buffer output { outputChannels, nullptr, 2, 0, 0 };

    clap_process data {};
    data.steady_time = steadyTime;
    data.frames_count = numFrames;
    data.audio_inputs = &input;
    data.audio_outputs = &output;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = &events.list;
    data.out_events = &ignoredOutput;

    if (plugin->process (plugin, &data) == CLAP_PROCESS_ERROR)
        violations.add ("process() returned an error");

    // The clock runs on across blocks, process() calls and restarts, and advances even after an
    // error.
    steadyTime += numFrames;
}

void TestClapHost::process (juce::AudioBuffer<float>& audio, const std::vector<ClapParameterChange>& changes)
{
    // Both lists are built before the audio thread starts and outlive it. The changes go with the
    // first block only; with empty audio no block runs and they are not sent.
    const ClapEvents first (changes), none ({});
    runOnAudioThread ([&]
                      {
                          for (int position = 0; position < audio.getNumSamples(); position += (int) activeBlockLength)
                          {
                              // The last block may be shorter: 600 samples at a block length of
                              // 256 go out as 256, 256 and 88. activate() must have set the block
                              // length first.
                              const auto n = (uint32_t) std::min ((int) activeBlockLength, audio.getNumSamples() - position);
                              float* channels[2] = { audio.getWritePointer (0, position), audio.getWritePointer (1, position) };
                              processBlock (channels, n, position == 0 ? first : none);
                          }
                      });
}

void TestClapHost::flush (const std::vector<ClapParameterChange>& changes)
{
    // Runs on the calling thread. CLAP allows flush() on the main thread only while the plug-in is
    // inactive, so tests call this before activate().
    const ClapEvents events (changes);
    const auto* params = static_cast<const clap_plugin_params*> (getExtension (CLAP_EXT_PARAMS));
    params->flush (plugin, &events.list, &ignoredOutput);
}

//==============================================================================
juce::MemoryBlock TestClapHost::saveState()
{
    OutputStream out;
    const auto* state = static_cast<const clap_plugin_state*> (getExtension (CLAP_EXT_STATE));

    // An empty block stands for a missing state extension or a failed save.
    if (state == nullptr || ! state->save (plugin, &out.stream))
        return {};

    return out.data;
}

bool TestClapHost::loadState (const juce::MemoryBlock& data)
{
    InputStream in { data };
    const auto* state = static_cast<const clap_plugin_state*> (getExtension (CLAP_EXT_STATE));
    return state != nullptr && state->load (plugin, &in.stream);
}

int TestClapHost::getLatency() const
{
    const auto* latency = static_cast<const clap_plugin_latency*> (getExtension (CLAP_EXT_LATENCY));
    // -1 sets a plug-in without the latency extension apart from one that reports zero latency.
    return latency != nullptr ? (int) latency->get (plugin) : -1;
}

} // namespace wavelith::test
