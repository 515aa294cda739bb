#pragma once

// A CLAP host for the tests, written against the CLAP headers only: it loads a .clap module,
// creates its plug-in, offers the host extensions a DAW offers (timer support only when asked
// to) and drives the plug-in in the order a host must: main-thread calls on the thread that
// created it, blocks on a thread of their own.

#include <clap/clap.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace wavelith::test
{
//==============================================================================
/** One parameter change for the next block: a CLAP ID and the value in the plug-in's own range. */
struct ClapParameterChange
{
    clap_id id;
    double value;
};

/** A block's input events, built before the block so that processing it allocates nothing. */
struct ClapEvents
{
    explicit ClapEvents (const std::vector<ClapParameterChange>& changes);
    ClapEvents (const ClapEvents&) = delete;

    std::vector<clap_event_param_value> events;
    clap_input_events list {};
};

//==============================================================================
class TestClapHost
{
public:
    struct Options
    {
        /** Whether the host offers clap_host_timer_support. */
        bool timerSupport = true;
    };

    /** Loads the module and creates its first plug-in; check isLoaded() before anything else.
        The module stays loaded as long as the host.
    */
    TestClapHost (const juce::File& module, Options options);
    ~TestClapHost();

    bool isLoaded() const noexcept { return plugin != nullptr; }
    const juce::String& getError() const noexcept { return error; }

    //==============================================================================
    /** The plug-in's descriptor as the factory reports it. */
    const clap_plugin_descriptor* getDescriptor() const noexcept;

    /** The plug-in itself, and a plug-in extension by ID (null when it has none). */
    const clap_plugin* getPlugin() const noexcept { return plugin; }
    const void* getExtension (const char* extensionID) const;

    //==============================================================================
    /** Activates at the rate and block length and starts processing (on the audio thread). */
    bool activate (double sampleRate, uint32_t blockLength);

    /** Stops processing (on the audio thread) and deactivates. */
    void deactivate();

    /** What the host does on a restart request: deactivates and activates again at the same rate
        and block length. False when none was requested.
    */
    bool restartIfRequested();

    /** Runs the plug-in's main-thread callbacks and the timers' callbacks that are due (all of
        them, when `allTimers`), until no callback is pending; returns how many callbacks ran.
    */
    int runMainThread (bool allTimers = true);

    /** Processes a stereo signal in place in blocks of the active length (the last one shorter),
        on the audio thread, with the changes in the first block.
    */
    void process (juce::AudioBuffer<float>& audio, const std::vector<ClapParameterChange>& changes = {});

    /** Processes one block in place, on the calling thread, which must be the test's audio
        thread (not the main thread); allocates nothing of its own.
    */
    void processBlock (float* const* channels, uint32_t numFrames, const ClapEvents& events);

    /** Flushes parameter changes on the main thread, as a host does while the plug-in is not
        processing.
    */
    void flush (const std::vector<ClapParameterChange>& changes);

    //==============================================================================
    juce::MemoryBlock saveState();
    bool loadState (const juce::MemoryBlock& state);

    /** The reported latency (clap_plugin_latency), or -1 when there is no such extension. */
    int getLatency() const;

    //==============================================================================
    /** What the plug-in asked of the host so far. */
    std::atomic<int> restartRequests { 0 }, callbackRequests { 0 }, latencyChanges { 0 }, rescans { 0 };

    /** Misbehaviour a strict host refuses: what and when, in the order it happened. */
    juce::StringArray violations;

    /** The size the editor last asked its window for (clap_host_gui.request_resize). */
    juce::Point<int> requestedEditorSize;

    /** Timers registered with the host and still alive, by ID: their period in milliseconds. */
    std::map<clap_id, uint32_t> timers;

private:
    static TestClapHost& from (const clap_host* host);
    static const void* getHostExtension (const clap_host* host, const char* extensionID);
    static void requestRestart (const clap_host* host);
    static void requestProcess (const clap_host* host);
    static void requestCallback (const clap_host* host);

    void runOnAudioThread (const std::function<void()>& work);

    Options options;
    juce::String error;
    juce::DynamicLibrary library;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin* plugin = nullptr;
    clap_host host {};
    std::thread::id mainThread, audioThread;
    std::atomic<bool> callbackPending { false }, restartPending { false };
    bool initStarted = false, extensionsLookedUp = false, isActive = false;
    double activeRate = 0.0;
    uint32_t activeBlockLength = 0;
    const clap_plugin_timer_support* pluginTimers = nullptr;
    clap_id nextTimerID = 100;
    int64_t steadyTime = 0;

    JUCE_DECLARE_NON_COPYABLE (TestClapHost)
};

} // namespace wavelith::test
