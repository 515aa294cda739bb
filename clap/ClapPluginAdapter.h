#pragma once

#include <clap/clap.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <unordered_map>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    The CLAP plug-in a host sees: the framework's CLAP extensions' wrapper, handed everything on
    to, but for four things it gets wrong for this plug-in.

    - Parameter flags and texts: the wrapper flags only AudioParameterBool as stepped. Here
      every parameter its declaration calls stepped ("Oversampling" and every switch) is
      stepped, a choice is an enumeration too, and a step's text is its name ("1x" ... "32x",
      "Off", "On"), also read back.
    - The timer: the wrapper registers its timer inside init(), before a host has looked up the
      plug-in's extensions, which a host may refuse (free-audio/clap-host aborts). The wrapper is
      given a host of ours whose timer support holds back a registration made during init() and
      makes it with the real host on the first main-thread callback after it. Linux only: no
      other platform's wrapper registers a timer.
    - A host without timer support (Linux only; elsewhere the host's message loop runs them): the wrapper runs the framework's messages, which carry the
      parameter changes made on the audio thread to the message thread (the oversampling's
      reconfiguration and with it the latency), only from its timer. Without one, a block that
      brings parameter changes asks the host for a main-thread callback, and that callback runs
      the framework's messages through the wrapper's own timer callback.
    - The processing lock: the framework's other wrappers hold the processor's callback lock
      around every block, so that suspendProcessing waits for a running block; this wrapper
      does not, so it is held here.

    Everything the host calls that is not mended here goes straight to the wrapper's own
    functions: this plug-in's `plugin_data` is the wrapper's, and the host given to the wrapper
    carries the real host's `host_data`, so either side's functions work when called with the
    other's structure.
*/
class ClapPluginAdapter
{
public:
    /** Creates the wrapper's plug-in through its factory, for a host, and the adapter around it.

        @returns the plug-in to give the host, or null when the wrapper made none
    */
    static const clap_plugin* create (const clap_plugin_factory& frameworkFactory, const clap_host* host,
                                      const char* pluginID);

    /** Called by the wrapper's factory, through a name of its own, while create() runs: the
        processor it makes is the one the new wrapper owns.
    */
    static juce::AudioProcessor* createProcessor();

private:
    explicit ClapPluginAdapter (const clap_host* realHost);

    /** The structures handed out, each with a way back to the adapter. */
    struct PluginFace
    {
        clap_plugin plugin;
        ClapPluginAdapter* adapter;
    };

    struct HostFace
    {
        clap_host host;
        ClapPluginAdapter* adapter;
    };

    static ClapPluginAdapter& from (const clap_plugin* plugin);
    static ClapPluginAdapter& from (const clap_host* host);

    // clap_plugin
    static bool init (const clap_plugin* plugin);
    static void destroy (const clap_plugin* plugin);
    static clap_process_status process (const clap_plugin* plugin, const clap_process* process);
    static const void* getExtension (const clap_plugin* plugin, const char* extensionID);
    static void onMainThread (const clap_plugin* plugin);

    // clap_plugin_params
    static bool getParameterInfo (const clap_plugin* plugin, uint32_t index, clap_param_info* info);
    static bool valueToText (const clap_plugin* plugin, clap_id parameterID, double value, char* text,
                             uint32_t capacity);
    static bool textToValue (const clap_plugin* plugin, clap_id parameterID, const char* text, double* value);
    static void flushParameters (const clap_plugin* plugin, const clap_input_events* in,
                                 const clap_output_events* out);

    // clap_plugin_timer_support
    static void onTimer (const clap_plugin* plugin, clap_id timerID);

    // the wrapper's host: clap_host and clap_host_timer_support
    static const void* getHostExtension (const clap_host* host, const char* extensionID);
    static bool registerTimer (const clap_host* host, uint32_t periodMs, clap_id* timerID);
    static bool unregisterTimer (const clap_host* host, clap_id timerID);

    /** Asks the host for a main-thread callback when the events bring a parameter change and
        nothing else runs the framework's messages. Any thread.
    */
    void requestMessagesIfNeeded (const clap_input_events* events) const noexcept;
    void registerHeldBackTimers();

    /** The names of each stepped parameter's steps, by CLAP ID; from init() on. */
    const juce::StringArray* findStepNames (clap_id parameterID) const;

    PluginFace pluginFace {};
    HostFace hostFace {};
    const clap_host* realHost;
    const clap_host_timer_support* realHostTimers = nullptr;
    const clap_plugin* framework = nullptr;
    const clap_plugin_params* frameworkParameters = nullptr;
    const clap_plugin_timer_support* frameworkTimer = nullptr;
    juce::AudioProcessor* processor = nullptr;
    clap_plugin_params parameterExtension {};
    clap_plugin_timer_support timerExtension {};
    clap_host_timer_support hostTimerExtension {};
    std::unordered_map<clap_id, juce::StringArray> stepNames;

    /** A timer the wrapper asked for: the ID it was given, and the real host's once registered. */
    struct Timer
    {
        clap_id frameworkID;
        clap_id hostID;
        uint32_t periodMs;
    };

    std::vector<Timer> timers; // main thread only
    clap_id nextTimerID = 1;
    bool isInitialising = false;

    JUCE_DECLARE_NON_COPYABLE (ClapPluginAdapter)
};

} // namespace wavelith
