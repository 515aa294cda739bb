#pragma once

#include "parameters/ValueAttachment.h"
#include "parameters/OversamplingParameters.h"
#include "polyrate/Oversampling.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    Reconfigures the oversampling engines whenever "Oversampling" or
    "Linear-Phase-Oversampling" changes, and reports the resulting latency to the host.

    The attachments deliver every change on the message thread, so the engines are never
    rebuilt on the audio thread; while they change, processing is suspended and the processor's
    mutex is held (the same mutex guards the resizing in prepareToPlay).

    A plug-in's message thread need not be the thread that constructs it (a VST3 on Linux runs a
    message thread of its own), so a delivery may arrive while construction is still going on:
    callbacks do nothing until construction is complete, and they write the settings under the
    mutex.

    @tparam Mutex   the processor's (recursive) mutex type
*/
template <typename Mutex>
class OversamplingAttachments
{
public:
    using Engine = polyrate::TOversampling<double>;

    /** Listens to both parameters. Construction configures nothing: the first deliveries run
        before the attachments are stored; call applySettings() to configure from the
        parameters' present values.

        @param oversamplers  the engines to reconfigure, the one whose latency is reported first
    */
    OversamplingAttachments (OversamplingParameters& parameters,
                             juce::AudioProcessorValueTreeState& state,
                             juce::AudioProcessor* processorToUse,
                             polyrate::OversamplingSettings* settingsToUse,
                             Mutex* mutexToUse,
                             std::vector<Engine*> enginesToReconfigure)
        : oversamplingParameters (parameters),
          oversamplers (std::move (enginesToReconfigure)),
          processor (processorToUse),
          settings (settingsToUse),
          mutex (mutexToUse)
    {
        linearPhaseAttachment = std::make_unique<BoolAttachment> (
            state, parameters.linearPhase.getParameter()->getParameterID(), [this]
            {
                if (! isConstructed.load (std::memory_order_acquire))
                    return;

                const std::lock_guard<Mutex> guard (*mutex);
                settings->linearPhase = linearPhaseAttachment->value;
                applySettings();
            });

        orderAttachment = std::make_unique<FloatAttachment> (
            state, parameters.order->getParameterID(), [this]
            {
                if (! isConstructed.load (std::memory_order_acquire))
                    return;

                const std::lock_guard<Mutex> guard (*mutex);
                settings->order = (std::uint32_t) (int) orderAttachment->value; // the choice index
                applySettings();
            },
            parameters.order->getNormalisableRange());

        isConstructed.store (true, std::memory_order_release);
    }

    /** Copies the parameters' present values into the settings and applies them; read from the
        parameters themselves, which any thread may read.
    */
    void configureFromParameters()
    {
        const std::lock_guard<Mutex> guard (*mutex);
        settings->linearPhase = oversamplingParameters.linearPhase.getValue();
        settings->order = (std::uint32_t) oversamplingParameters.order->getIndex();
        applySettings();
    }

    /** Pushes the settings' order and path into every engine (the path first) and reports the
        first engine's latency, with processing suspended. Message thread.
    */
    void applySettings()
    {
        const std::lock_guard<Mutex> guard (*mutex);
        processor->suspendProcessing (true);

        for (auto* engine : oversamplers)
        {
            engine->setLinearPhase (settings->linearPhase);
            engine->setOrder (settings->order);
        }

        processor->setLatencySamples ((int) oversamplers.front()->latencySamples());
        processor->suspendProcessing (false);
    }

private:
    OversamplingParameters& oversamplingParameters;
    std::unique_ptr<FloatAttachment> orderAttachment;
    std::unique_ptr<BoolAttachment> linearPhaseAttachment;
    std::atomic<bool> isConstructed { false };
    std::vector<Engine*> oversamplers;
    juce::AudioProcessor* processor;
    polyrate::OversamplingSettings* settings;
    Mutex* mutex;

    JUCE_DECLARE_NON_COPYABLE (OversamplingAttachments)
};

} // namespace wavelith
