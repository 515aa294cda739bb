/*
 * Carries an LV2 host's calls to the processor and splits the handling of a port change between
 * two threads. connectPort only stores the host's pointers; run() moves changed values into the
 * parameters and marks a bit for each, and the timer on the message thread later collects the bits
 * and tells the listeners. activate() does both steps at once, before the first block. restore()
 * goes the other way: the state sets the parameters, and the connected ports' values are recorded
 * as already seen.
 */
#include "lv2/Lv2Plugin.h"

#include "lv2/Lv2Features.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace wavelith::lv2
{
juce::String Lv2Plugin::getStateKey() { return juce::String (JucePlugin_LV2URI) + ":state"; }
juce::String Lv2Plugin::getLegacyStateKey() { return juce::String (JucePlugin_LV2URI) + ":StateString"; }

Lv2Plugin* Lv2Plugin::create (double sampleRate, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findLv2Feature (features, LV2_URID__map));

    // A NaN passes the first comparison, so the finite check is what rejects it, along with
    // infinity.
    if (sampleRate <= 0.0 || ! std::isfinite (sampleRate))
        return nullptr;

    // A host that names no block length gets the processor's chunk: it runs longer blocks in
    // chunks of that anyway.
    int maximumBlockLength = WavelithAudioProcessor::defaultChunkLength;
    const auto* options = static_cast<const LV2_Options_Option*> (findLv2Feature (features, LV2_OPTIONS__options));

    // Option keys are numbers that the host's own map hands out, so without the map there is
    // nothing to compare them with.
    if (map != nullptr && options != nullptr)
    {
        const auto key = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
        const auto intType = map->map (map->handle, LV2_ATOM__Int);

        // The list ends at key 0. Type and size are checked before the value is read as an
        // int32_t, and the result is held to 1..65536: a host's 100000 becomes 65536, a 0 becomes
        // 1.
        for (auto* option = options; option->key != 0; ++option)
            if (option->key == key && option->type == intType && option->size == sizeof (int32_t))
                maximumBlockLength = juce::jlimit (1, 1 << 16, *static_cast<const int32_t*> (option->value));
    }

    return new Lv2Plugin (sampleRate, map, maximumBlockLength);
}

Lv2Plugin::Lv2Plugin (double rate, const LV2_URID_Map* map, int maximumBlock)
    : sampleRate (rate), maximumBlockLength (maximumBlock)
{
    // Without a URID map (lv2apply gives none) the plug-in runs, but has no state to save.
    if (map != nullptr)
    {
        // A mapped id is never 0, so a stateKey still at 0 tells save() and restore() that there
        // was no map.
        stateKey = map->map (map->handle, getStateKey().toRawUTF8());
        legacyStateKey = map->map (map->handle, getLegacyStateKey().toRawUTF8());
        chunkType = map->map (map->handle, LV2_ATOM__Chunk);
        stringType = map->map (map->handle, LV2_ATOM__String);
    }

    // The processor's attachments and timers belong to the message thread from the start.
    Lv2MessageThread::callAndWait ([this]
    {
        // The processor's constructor picks this type up, so it is set just before and put back
        // right after, lest a processor made later on this thread pass for an LV2 one.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        processor = std::make_unique<WavelithAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    });

    layout = std::make_unique<PortLayout> (*processor);
    controlPorts.assign (layout->getNumControls(), nullptr);
    // NaN equals nothing, so the first number a port shows counts as a change in takePortValue.
    lastPortValues.assign (layout->getNumControls(), std::numeric_limits<float>::quiet_NaN());
    adoptPortValues.assign (layout->getNumControls(), 0);
    // Atomics cannot be moved one by one, so the vector is made at its final size. The division
    // rounds up: 64 controls need one word, 65 need two.
    unannounced = std::vector<std::atomic<std::uint64_t>> ((layout->getNumControls() + 63) / 64);
    buffer.setSize (PortLayout::numChannels, 0);

    processor->setPlayConfigDetails (PortLayout::numChannels, PortLayout::numChannels, sampleRate, maximumBlockLength);

    // Once everything it reads is in place.
    Lv2MessageThread::callAndWait ([this] { startTimer (10); });
}

Lv2Plugin::~Lv2Plugin()
{
    // timerCallback runs on this same thread, so it cannot be halfway through the parameters while
    // the processor goes.
    Lv2MessageThread::callAndWait ([this]
    {
        stopTimer();
        processor.reset();
    });
}

//==============================================================================
void Lv2Plugin::connectPort (std::uint32_t port, void* data) noexcept
{
    // A null pointer is stored like any other and disconnects the port; the readers check for it.
    if (port < layout->getNumControls())
        controlPorts[port] = static_cast<const float*> (data);
    else if (port == layout->getLatencyPort())
        latencyPort = static_cast<float*> (data);
    else if (port == layout->getEnabledPort())
        enabledPort = static_cast<const float*> (data);

    for (int channel = 0; channel < PortLayout::numChannels; ++channel)
    {
        if (port == layout->getAudioInput (channel))
            audioInputs[(size_t) channel] = static_cast<const float*> (data);
        else if (port == layout->getAudioOutput (channel))
            audioOutputs[(size_t) channel] = static_cast<float*> (data);
    }
}

void Lv2Plugin::activate()
{
    Lv2MessageThread::callAndWait ([this]
    {
        applyConnectedPortValues();
        reportedLatency = (float) processor->getLatencySamples();
    });

    processor->prepareToPlay (sampleRate, maximumBlockLength);
}

void Lv2Plugin::applyConnectedPortValues()
{
    // Set back when the scope ends, so isAnnouncingPortValues() is true only while the listeners
    // are being called.
    const juce::ScopedValueSetter<bool> announcing (announcingPortValues, true);

    for (std::uint32_t i = 0; i < layout->getNumControls(); ++i)
    {
        if (takePortValue (i))
        {
            auto* parameter = layout->controls[i].parameter;
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
        }
    }
}

bool Lv2Plugin::takePortValue (std::uint32_t index) noexcept
{
    if (controlPorts[index] == nullptr)
        return false;

    const auto value = *controlPorts[index];

    if (value == lastPortValues[index] || std::isnan (value))
        return false;

    // Recorded before the two checks below, so that an adopted or already matching value also
    // counts as seen.
    lastPortValues[index] = value;

    // For example, a port connected only after a restore shows 0.5 as its first value: that is
    // recorded, the mark is cleared and the parameter keeps its restored value. A later move to
    // 0.6 goes through.
    if (std::exchange (adoptPortValues[index], std::uint8_t { 0 }) != 0)
        return false;

    const auto& port = layout->controls[index];
    const auto normalised = port.toNormalised (value);

    if (port.parameter->getValue() == normalised)
        return false;

    port.parameter->setValue (normalised);
    return true;
}

void Lv2Plugin::rememberPortValues() noexcept
{
    // A connected port at 0.3 is recorded as 0.3, so the next run() sees no change and leaves the
    // restored parameter alone.
    for (std::uint32_t i = 0; i < layout->getNumControls(); ++i)
    {
        if (controlPorts[i] != nullptr)
            lastPortValues[i] = *controlPorts[i];
        else
            adoptPortValues[i] = 1;
    }
}

void Lv2Plugin::run (std::uint32_t numFrames) noexcept
{
    // The listeners hear of port changes on the message thread (timerCallback): their lock
    // stays out of the audio thread.
    for (std::uint32_t i = 0; i < layout->getNumControls(); ++i)
        if (takePortValue (i))
            unannounced[i / 64].fetch_or (std::uint64_t { 1 } << (i % 64), std::memory_order_release);

    const auto n = (int) std::min<std::uint32_t> (numFrames, (std::uint32_t) std::numeric_limits<int>::max());
    const bool connected = std::all_of (audioInputs.begin(), audioInputs.end(), [] (auto* p) { return p != nullptr; })
                        && std::all_of (audioOutputs.begin(), audioOutputs.end(), [] (auto* p) { return p != nullptr; });

    // The oversampling reconfiguration suspends processing through this lock while it changes
    // the engines and the latency; a block that meets it is silent rather than waiting, as a
    // suspended processor's is. Held and not suspended, nothing of the two changes under us.
    const juce::ScopedTryLock lock (processor->getCallbackLock());
    // The order matters: the suspended flag is only relied on once the lock is held.
    const bool mayProcess = lock.isLocked() && ! processor->isSuspended();

    if (mayProcess)
        reportedLatency = (float) processor->getLatencySamples();

    // A call with no frames, or with an audio port unconnected, still takes the control values
    // above and writes the latency below.
    if (n > 0 && connected)
    {
        // The processor works in place: the output ports carry the input from here on (a host
        // may hand the same buffer for both).
        for (size_t c = 0; c < PortLayout::numChannels; ++c)
            if (audioOutputs[c] != audioInputs[c])
                std::memmove (audioOutputs[c], audioInputs[c], (size_t) n * sizeof (float));

        buffer.setDataToReferTo (audioOutputs.data(), PortLayout::numChannels, n);

        // By now the outputs hold the input, so they must be zeroed or the dry signal would be
        // heard.
        if (! mayProcess)
            buffer.clear();
        else if (enabledPort != nullptr && *enabledPort < 0.5f)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);
    }

    // When the lock was missed, this repeats the last latency read.
    if (latencyPort != nullptr)
        *latencyPort = reportedLatency;
}

void Lv2Plugin::deactivate()
{
    processor->releaseResources();
}

void Lv2Plugin::timerCallback()
{
    const juce::ScopedValueSetter<bool> announcing (announcingPortValues, true);

    for (size_t word = 0; word < unannounced.size(); ++word)
    {
        // The exchange empties the word in one step, so a bit that run() sets meanwhile waits for
        // the next tick. Acquire pairs with the release in run(), which makes the parameter's new
        // value visible here. Each round drops the lowest set bit: with bits 3 and 5 set in word
        // 1, the indices are 67 and 69.
        for (auto bits = unannounced[word].exchange (0, std::memory_order_acquire); bits != 0; bits &= bits - 1)
        {
            const auto index = word * 64 + (size_t) __builtin_ctzll (bits);
            auto* parameter = layout->controls[index].parameter;
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
        }
    }
}

//==============================================================================
LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return store (handle, stateKey, block.getData(), block.getSize(), chunkType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    juce::MemoryBlock block;

    // The chunk wins when both forms are present; the older text is looked up only if this key has
    // no value.
    if (const auto* data = retrieve (handle, stateKey, &size, &type, &flags))
    {
        if (type != chunkType)
            return LV2_STATE_ERR_BAD_TYPE;

        block.append (data, size);
    }
    else if (const auto* text = retrieve (handle, legacyStateKey, &size, &type, &flags))
    {
        // The framework's LV2 form kept the same bytes as base64 text.
        if (type != stringType)
            return LV2_STATE_ERR_BAD_TYPE;

        // The size bounds the search for the terminating zero, so the text may come with or
        // without one.
        if (! block.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (text), (int) strnlen (static_cast<const char*> (text), size))))
            return LV2_STATE_ERR_UNKNOWN;
    }
    else
    {
        return LV2_STATE_ERR_NO_PROPERTY;
    }

    // The ports are marked as seen only after this succeeds; a refused state leaves those records
    // as they were.
    if (! processor->restoreState (block.getData(), (int) block.getSize()))
        return LV2_STATE_ERR_UNKNOWN;

    // The restored values stand until the host moves a port.
    rememberPortValues();
    return LV2_STATE_SUCCESS;
}
} // namespace wavelith::lv2
