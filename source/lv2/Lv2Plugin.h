#pragma once

#include "lv2/Lv2MessageThread.h"
#include "lv2/Lv2PortLayout.h"
#include "processor/WavelithAudioProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace wavelith::lv2
{
//==============================================================================
/**
    One instance of the plug-in in an LV2 host: the processor, driven through the ports of
    PortLayout and saved through the LV2 state interface.

    A port's value is applied as host automation is: the parameter takes it in the run() that
    sees it change, and the audio path reads it in that same block. The parameter's listeners
    (the state tree, the oversampling attachments, an open editor) hear of it on the message
    thread, so that run() takes no lock of theirs. A port is applied only when its value changes:
    after a restore the state's values stand until the host moves a port, also when the host's
    ports (say, of a session saved before the parameters were ports) hold other values.

    The state holds the bytes the processor saves for every format (the VST3's), as one chunk.
*/
class Lv2Plugin : private juce::Timer
{
public:
    /** @returns nullptr for a sample rate that is not positive */
    static Lv2Plugin* create (double sampleRate, const LV2_Feature* const* features);

    ~Lv2Plugin() override;

    //==============================================================================
    void connectPort (std::uint32_t port, void* data) noexcept;

    /** Applies every connected control port's value (on the message thread, so that an
        oversampling change is in place before the first run()) and prepares the processor.
    */
    void activate();

    /** Reads the control ports, processes the audio and writes the latency. Real-time safe. */
    void run (std::uint32_t numFrames) noexcept;

    void deactivate();

    //==============================================================================
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    //==============================================================================
    WavelithAudioProcessor& getProcessor() noexcept { return *processor; }
    const PortLayout& getLayout() const noexcept { return *layout; }

    /** True while the message thread tells the parameters' listeners of values run() took
        from the ports: changes the host made, which an editor need not send back. Message thread.
    */
    bool isAnnouncingPortValues() const noexcept { return announcingPortValues; }

    /** The state's key, and the key of the base64 text the framework's LV2 form saved. */
    static juce::String getStateKey();
    static juce::String getLegacyStateKey();

private:
    Lv2Plugin (double sampleRate, const LV2_URID_Map* map, int maximumBlockLength);

    void timerCallback() override;
    void applyConnectedPortValues();
    void rememberPortValues() noexcept;

    /** Sets control `index`'s parameter from its port if the host moved the port since it was
        last looked at (a NaN counts as no value; a port to adopt takes its first value as it
        is). Notifies nobody. Any thread.

        @returns whether the parameter's value changed
    */
    bool takePortValue (std::uint32_t index) noexcept;

    juce::SharedResourcePointer<Lv2MessageThread> messageThread;
    double sampleRate;
    int maximumBlockLength;
    LV2_URID stateKey = 0, legacyStateKey = 0, chunkType = 0, stringType = 0;

    std::unique_ptr<WavelithAudioProcessor> processor;
    std::unique_ptr<PortLayout> layout;

    std::vector<const float*> controlPorts;
    std::vector<float> lastPortValues;

    /** Ports a restore met unconnected: the first value they show is taken as the host's
        picture of the restored state, not as a change.
    */
    std::vector<std::uint8_t> adoptPortValues;
    std::array<const float*, PortLayout::numChannels> audioInputs {};
    std::array<float*, PortLayout::numChannels> audioOutputs {};
    float* latencyPort = nullptr;
    float reportedLatency = 0.0f; // read from the processor only where no reconfiguration runs
    const float* enabledPort = nullptr;

    /** One bit per parameter set by run() whose listeners have not yet heard of it. */
    std::vector<std::atomic<std::uint64_t>> unannounced;

    bool announcingPortValues = false;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (Lv2Plugin)
};
} // namespace wavelith::lv2
