// The built bundle under the load a busy session puts on it: an audio thread with changing block
// lengths, another thread automating every parameter, the message thread saving and restoring
// states and opening and closing the editor, at every common sample rate. A watchdog fails the
// run when anything stops making progress.

#include "HostedPlugin.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

using namespace wavelith;

namespace
{
using Clock = std::chrono::steady_clock;

struct RunSettings
{
    double sampleRate;
    int maximumBlockLength;
};

const RunSettings runs[] = {
    { 44100.0, 1 }, { 48000.0, 8192 }, { 88200.0, 333 }, { 96000.0, 64 }, { 192000.0, 4096 }, { 384000.0, 1024 },
};

/** Aborts the process when the test stops making progress: a deadlock must not hang CI. */
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limit)
        : thread ([this, limit]
        {
            auto last = progress.load();
            auto lastChange = Clock::now();

            while (! finished)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (100));

                if (progress.load() != last)
                {
                    last = progress.load();
                    lastChange = Clock::now();
                }
                else if (Clock::now() - lastChange > limit)
                {
                    std::fprintf (stderr, "watchdog: no progress for %d s, probably a deadlock\n", (int) limit.count());
                    std::abort();
                }
            }
        })
    {
    }

    ~Watchdog()
    {
        finished = true;
        thread.join();
    }

    void tick() noexcept { ++progress; }

private:
    std::atomic<long> progress { 0 };
    std::atomic<bool> finished { false };
    std::thread thread;
};

// The framework's host side embeds a VST3 editor's X window in an XEmbedComponent, which answers
// a ConfigureNotify (the window manager placing the window) with a MessageManager::callAsync that
// holds a plain `this`. Deleted before that message arrives, it is called on freed memory: on a
// loaded machine, 1 run in 10 on JUCE 8 died so in the host's message thread. So the editor goes
// only once the X events read so far, and the messages they posted, have been dispatched.
// (Hiding the window first is no way out: the framework then queries the X window it destroyed.)
void closeHostedEditor (juce::DocumentWindow& window)
{
    wavelith::test::dispatchPendingMessages();
    wavelith::test::dispatchPendingMessages();
    window.clearContentComponent();
}

int expectedLatency (float oversamplingNormalised, float linearPhaseNormalised)
{
    // The same code in process, configured alike, says what the bundle must report.
    WavelithAudioProcessor reference;
    auto& p = reference.parameters;
    p.oversampling.order->setValueNotifyingHost (oversamplingNormalised);
    p.oversampling.linearPhase.getParameter()->setValueNotifyingHost (linearPhaseNormalised);
    return reference.getLatencySamples();
}
} // namespace

TEST (ThreadedStress, BundleSurvivesAutomationStateChangesEditorsAndRateChanges)
{
    juce::String error;
    auto plugin = wavelith::hosting::loadVst3 (wavelith::hosting::getBuiltVst3Bundle(), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto& parameters = plugin->getParameters();
    const auto numOurParameters = parameters.size() - 1; // the wrapper's bypass comes last
    const auto secondsPerRun = juce::SystemStats::getEnvironmentVariable ("WAVELITH_STRESS_SECONDS", "2").getDoubleValue();

    std::vector<juce::MemoryBlock> states (1);
    plugin->getStateInformation (states.front());

    Watchdog watchdog (std::chrono::seconds (60));
    juce::Random random (1234);

    for (const auto& run : runs)
    {
        SCOPED_TRACE (juce::String (run.sampleRate) + " Hz, blocks up to " + juce::String (run.maximumBlockLength));
        plugin->setPlayConfigDetails (2, 2, run.sampleRate, run.maximumBlockLength);
        plugin->prepareToPlay (run.sampleRate, run.maximumBlockLength);

        std::atomic<bool> stop { false };
        std::atomic<bool> outputWasSane { true };
        std::atomic<long> blocks { 0 };

        std::thread audio ([&]
        {
            juce::Random r (run.maximumBlockLength);
            juce::AudioBuffer<float> buffer (2, run.maximumBlockLength);
            juce::MidiBuffer midi;

            while (! stop)
            {
                const auto n = 1 + r.nextInt (run.maximumBlockLength);
                buffer.setSize (2, n, false, false, true);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, r.nextFloat() * 2.0f - 1.0f);

                plugin->processBlock (buffer, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        if (const auto v = buffer.getSample (c, i); ! std::isfinite (v) || std::abs (v) > 1.0e9f)
                            outputWasSane = false;

                ++blocks;
                watchdog.tick();
            }
        });

        std::thread automation ([&]
        {
            juce::Random r ((juce::int64) run.sampleRate);

            while (! stop)
            {
                parameters[r.nextInt (numOurParameters)]->setValue (r.nextFloat());
                std::this_thread::sleep_for (std::chrono::microseconds (200));
                watchdog.tick();
            }
        });

        const auto end = Clock::now() + std::chrono::milliseconds ((int) (secondsPerRun * 1000.0));

        while (Clock::now() < end)
        {
            switch (random.nextInt (3))
            {
                case 0:
                {
                    juce::MemoryBlock state;
                    plugin->getStateInformation (state);
                    states.push_back (state);
                    break;
                }
                case 1:
                {
                    const auto& state = states[(size_t) random.nextInt ((int) states.size())];
                    plugin->setStateInformation (state.getData(), (int) state.getSize());
                    break;
                }
                default:
                {
                    // As a host shows it: in a window of its own, which owns the editor.
                    if (auto* editor = plugin->createEditorIfNeeded())
                    {
                        juce::DocumentWindow window ("Wavelith", juce::Colours::black, juce::DocumentWindow::closeButton);
                        window.setContentOwned (editor, true);
                        window.setVisible (true);
                        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
                        closeHostedEditor (window);
                    }

                    break;
                }
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            watchdog.tick();
        }

        stop = true;
        audio.join();
        automation.join();

        EXPECT_TRUE (outputWasSane);
        EXPECT_GT (blocks.load(), 0);

        // Once the dust settles the reported latency is the one the configuration gives. The last
        // oversampling change travels through the plug-in's message thread and then the host's,
        // which a loaded machine may not run for a while: wait for it, but a change that was lost
        // never arrives. The host goes on calling process() meanwhile, as a host does for an active
        // plug-in: a value it set during the audio thread's last call reaches the processor with
        // the next one. (The edit controller may have handed that value over already, only for the
        // last call to apply the one before it; the controller holds the newer one and does not
        // send it again.)
        plugin->releaseResources();
        plugin->prepareToPlay (run.sampleRate, run.maximumBlockLength);

        std::pair<float, float> configuration { -1.0f, -1.0f };
        int expected = -1;
        juce::AudioBuffer<float> silence (2, run.maximumBlockLength);
        juce::MidiBuffer noMidi;
        const auto settled = wavelith::test::runMessageLoopUntil ([&]
        {
            silence.clear();
            plugin->processBlock (silence, noMidi);

            if (const std::pair now { parameters[2]->getValue(), parameters[3]->getValue() }; now != configuration)
            {
                configuration = now;
                expected = expectedLatency (now.first, now.second);
            }

            watchdog.tick();
            return plugin->getLatencySamples() == expected;
        }, 20000);

        if (! settled)
        {
            // Whose view is behind: the host's parameters, or the plug-in's own state?
            // The host's block wraps the plug-in's own in its "IComponent" element, base64.
            juce::MemoryBlock hostState, finalState;
            plugin->getStateInformation (hostState);

            if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
                if (const auto* component = xml->getChildByName ("IComponent"))
                    finalState.fromBase64Encoding (component->getAllSubText());

            WavelithAudioProcessor fromState;
            fromState.setStateInformation (finalState.getData(), (int) finalState.getSize());
            const auto& saved = fromState.parameters.oversampling;
            ADD_FAILURE() << "reported latency " << plugin->getLatencySamples() << ", the host's parameters give " << expected
                          << " (" << configuration.first << ", " << configuration.second << "), the plug-in's state gives "
                          << fromState.getLatencySamples() << " (" << saved.order->getIndex() << ", " << saved.linearPhase.getValue() << ")";
        }

        plugin->releaseResources();
    }
}
