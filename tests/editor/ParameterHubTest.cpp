// The editor's one listener: when and where a view's callback runs, and for which parameters.

#include "editor/ParameterHub.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace wavelith;

namespace
{
using wavelith::test::dispatchPendingMessages;

// Subscribes callbacks to a hub and changes parameters from the message thread and from a second
// thread to see when they run. A message-thread change calls back before set() returns; one from
// elsewhere waits for dispatchPendingMessages(). Callbacks get no value, so those that need one
// read the parameter themselves and see whatever is current by then. A subscription lasts as long
// as the handle that subscribe() returns, so tests keep it in a local.
class ParameterHubTest : public testing::Test
{
protected:
    juce::AudioProcessorValueTreeState& state() { return *processor.parameters.valueTreeState; }
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state().getParameter (id); }
    float plain (const juce::String& id) { return state().getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float plainValue) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (plainValue)); }

    void setFromOtherThread (const juce::String& id, std::vector<float> plainValues)
    {
        std::thread ([this, id, plainValues]
                     {
                         for (auto v : plainValues)
                             set (id, v);
                     })
            .join();
    }

    WavelithAudioProcessor processor;
    // Declared after the processor, so that the hub is destroyed while the state it was given
    // still exists.
    ParameterHub hub { state() };
};

TEST_F (ParameterHubTest, AMessageThreadChangeRunsTheCallbackAtOnceAndOnlyForItsParameters)
{
    std::vector<float> seen;
    auto wet = hub.subscribe ({ "Wet_ch0", "Wet_ch1", "No-Such-Parameter" }, [&] { seen.push_back (plain ("Wet_ch0")); });
    EXPECT_TRUE (seen.empty()) << "subscribing delivers nothing";

    set ("Wet_ch0", 40.0f);
    EXPECT_EQ (seen, std::vector<float> { 40.0f });

    set ("Input-Gain_ch0", 6.0f);
    // Wet_ch1 shares the callback, which reads Wet_ch0, hence a second 40; the gain adds nothing.
    set ("Wet_ch1", 10.0f);
    EXPECT_EQ (seen, (std::vector<float> { 40.0f, 40.0f })) << "a change of Wet_ch1, not of the gain";
}

TEST_F (ParameterHubTest, ChangesFromAnotherThreadArriveOnceOnTheMessageThreadWithTheLatestValue)
{
    std::vector<float> seen;
    auto onMessageThread = true;
    auto wet = hub.subscribe ({ "Wet_ch0" }, [&]
                             {
                                 onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
                                 seen.push_back (plain ("Wet_ch0"));
                             });
    // A stray delivery would show up as -1 in the same list.
    auto symmetry = hub.subscribe ({ "Symmetry_ch0" }, [&] { seen.push_back (-1.0f); });

    setFromOtherThread ("Wet_ch0", { 10.0f, 20.0f, 30.0f });
    EXPECT_TRUE (seen.empty()) << "no callback on the changing thread";

    dispatchPendingMessages();
    EXPECT_EQ (seen, std::vector<float> { 30.0f });
    EXPECT_TRUE (onMessageThread);
}

TEST_F (ParameterHubTest, ASubscriptionEndsWithItsHandleAndItsPendingChangeWithIt)
{
    int calls = 0;
    auto wet = hub.subscribe ({ "Wet_ch0" }, [&] { ++calls; });
    auto moved = std::move (wet);

    set ("Wet_ch0", 50.0f);
    EXPECT_EQ (calls, 1) << "the moved handle keeps the subscription";

    setFromOtherThread ("Wet_ch0", { 60.0f });
    // The change to 60 is already pending when the empty handle ends the subscription, so neither
    // the dispatch nor the later 70 may raise the count from 1.
    moved = {};
    dispatchPendingMessages();
    set ("Wet_ch0", 70.0f);
    EXPECT_EQ (calls, 1);
}

TEST_F (ParameterHubTest, TheEditorsCurveFollowsAutomationFromAnotherThread)
{
    WavelithAudioProcessorEditor editor (processor);
    auto& view = editor.getContent().splineEditor;
    // Knots are counted from zero here and from one in the IDs: index 7 is Y_k8.
    const auto before = view.getKnotPosition (7, 0);

    setFromOtherThread ("Y_k8_ch0", { 0.5f, 1.0f });
    EXPECT_EQ (view.getKnotPosition (7, 0), before) << "nothing read on the changing thread";

    dispatchPendingMessages();
    EXPECT_FLOAT_EQ (view.getKnotPosition (7, 0).y, view.yToPixel (1.0f));
}
} // namespace
