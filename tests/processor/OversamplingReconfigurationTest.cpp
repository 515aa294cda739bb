/*
 * Follows a change of the oversampling parameters through to the engine settings, the reported
 * latency and the notice sent to the host. Changes made on the test's own thread, which is the
 * message thread, are read back at once; those from another thread take effect only when
 * pumpMessages runs the message loop. A counting mutex and a counting listener show how often the
 * work is really done.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace wavelith;

using wavelith::test::ProcessorUnderTest;

namespace
{
// Runs the message loop on the calling thread for the whole time given, so updates posted from
// other threads are delivered inside this call. It must be called on the message thread.
void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A recursive mutex that counts how often it is taken from outside (nested locks by the holder
    do not count): once per reconfiguration.
*/
struct CountingMutex
{
    void lock()
    {
        inner.lock();

        // The outermost lock takes depth from 0 to 1 and is counted; a nested one takes it from 1
        // to 2 and is not. Both counters change only while the inner mutex is held, which is why
        // unlock lowers depth before it releases.
        if (depth++ == 0)
            ++locks;
    }

    void unlock()
    {
        --depth;
        inner.unlock();
    }

    std::recursive_mutex inner;
    int depth = 0;
    int locks = 0;
};

class LatencyListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyNotifications;
    }

    int latencyNotifications = 0;
};
} // namespace

TEST (OversamplingReconfiguration, ParametersSelectTheEnginesAndTheReportedLatency)
{
    ProcessorUnderTest p;
    const auto& engine = p.processor.getWetOversampling();

    struct Case { const char* name; float order; bool linearPhase; std::uint32_t expectedOrder; bool expectLatency; };
    const Case cases[] = {
        { "4x", 2.0f, false, 2, false },
        { "8x linear", 3.0f, true, 3, true },
        { "8x minimum phase again", 3.0f, false, 3, false },
        { "32x linear", 5.0f, true, 5, true },
        { "1x linear", 0.0f, true, 0, false },
    };

    // One processor goes through the cases in order, so each is a change from the one before. At
    // 1x there is nothing to filter, so the latency is 0 even with linear phase switched on.
    for (const auto& c : cases)
    {
        p.set ("Linear-Phase-Oversampling", c.linearPhase ? 1.0f : 0.0f);
        p.set ("Oversampling", c.order);

        EXPECT_EQ (engine.getSettings().order, c.expectedOrder) << c.name;
        EXPECT_EQ (engine.getSettings().linearPhase, c.linearPhase) << c.name;
        EXPECT_EQ (p.processor.getLatencySamples(), (int) engine.latencySamples()) << c.name;
        EXPECT_EQ (p.processor.getLatencySamples() > 0, c.expectLatency) << c.name;
    }
}

TEST (OversamplingReconfiguration, HostIsNotifiedOnlyWhenTheLatencyChanges)
{
    ProcessorUnderTest p;
    LatencyListener listener;
    p.processor.addListener (&listener);

    p.set ("Oversampling", 2.0f); // still 0 samples
    EXPECT_EQ (listener.latencyNotifications, 0);

    p.set ("Oversampling", 3.0f);
    // The step to order 3 was still minimum phase with 0 samples of latency, so of these two
    // changes only this one notifies the host.
    p.set ("Linear-Phase-Oversampling", 1.0f);
    EXPECT_EQ (listener.latencyNotifications, 1);

    p.set ("Linear-Phase-Oversampling", 0.0f);
    EXPECT_EQ (listener.latencyNotifications, 2);
    EXPECT_EQ (p.processor.getLatencySamples(), 0);

    // The processor holds a plain pointer to the listener, which is destroyed first, being
    // declared later.
    p.processor.removeListener (&listener);
}

TEST (OversamplingReconfiguration, AutomationFromAnotherThreadIsAppliedOnceOnTheMessageThread)
{
    ProcessorUnderTest p;
    auto settings = WavelithAudioProcessor::makeOversamplingSettings();
    polyrate::TOversampling<double> engine (settings);
    CountingMutex mutex;

    // This second set of attachments listens to the processor's own parameters but drives the
    // local engine, so its locks can be counted. It keeps pointers to the settings, the mutex and
    // the engine and is declared after them, so that it is destroyed before them.
    OversamplingAttachments<CountingMutex> attachments (p.processor.parameters.oversampling, *p.processor.parameters.valueTreeState,
                                                        &p.processor, &settings, &mutex, { &engine });
    EXPECT_EQ (mutex.locks, 0) << "construction configures nothing";
    pumpMessages();

    auto* order = p.processor.parameters.oversampling.order;
    std::thread automation ([order]
    {
        for (const float index : { 1.0f, 4.0f, 2.0f, 5.0f, 3.0f })
            order->setValueNotifyingHost (order->convertTo0to1 (index));
    });
    // After the join all five values have been set, while the message loop has not run since, so
    // the zero below is not a matter of timing.
    automation.join();

    EXPECT_EQ (mutex.locks, 0) << "nothing happens off the message thread";
    pumpMessages();
    EXPECT_EQ (mutex.locks, 1) << "the burst collapses into one reconfiguration";
    EXPECT_EQ (engine.getSettings().order, 3u) << "with the last value";
}

TEST (OversamplingReconfiguration, FreshInstanceRunsTheOversamplingItsParametersShow)
{
    ProcessorUnderTest fresh;
    EXPECT_EQ (fresh.processor.getWetOversampling().getSettings().order, 0u) << "\"1x\" is the default";
    EXPECT_EQ (fresh.processor.getLatencySamples(), 0);

    // A host restoring a state right after construction gets the engines that state selects.
    ProcessorUnderTest source;
    source.set ("Oversampling", 4.0f);
    source.set ("Linear-Phase-Oversampling", 1.0f);
    juce::MemoryBlock state;
    source.processor.getStateInformation (state);

    ProcessorUnderTest restored;
    restored.processor.setStateInformation (state.getData(), (int) state.getSize());
    // Gives any update that the restore posted the chance to run before the engine is inspected.
    pumpMessages();

    EXPECT_EQ (restored.processor.getWetOversampling().getSettings().order, 4u);
    EXPECT_TRUE (restored.processor.getWetOversampling().getSettings().linearPhase);
    EXPECT_EQ (restored.processor.getLatencySamples(), source.processor.getLatencySamples());
    EXPECT_GT (restored.processor.getLatencySamples(), 0);
}
