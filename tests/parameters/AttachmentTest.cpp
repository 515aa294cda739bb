// Parameter change attachments: when and where onChange runs, what reaches the host.

#include "parameters/ValueAttachment.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"
#include "support/ParameterObserver.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace wavelith;

namespace
{
using wavelith::test::dispatchPendingMessages;
using HostObserver = wavelith::test::ParameterObserver;

// Each test gets a fresh processor with its parameters at their defaults: Wet_ch0 at 100, the
// switches used here on. The test body acts as the message thread, so its own parameter changes
// are delivered at once, while changes from another thread wait until dispatchPendingMessages
// runs.
class AttachmentTest : public testing::Test
{
protected:
    juce::AudioProcessorValueTreeState& state() { return *processor.parameters.valueTreeState; }
    // Dereferences the lookup, so the ID has to exist. The test of unknown IDs hands them to the
    // attachments directly instead.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state().getParameter (id); }

    static juce::NormalisableRange<float> wetRange() { return { 0.0f, 100.0f, 1.0f, 1.0f }; }

    // Joins before returning, so the parameter already holds the last value, while the
    // attachment's update is still waiting: nothing dispatches messages in the meantime.
    void setFromOtherThread (const juce::String& id, std::vector<float> plainValues)
    {
        auto& p = parameter (id);
        std::thread ([&p, plainValues]
                     {
                         for (auto v : plainValues)
                             p.setValueNotifyingHost (p.convertTo0to1 (v));
                     })
            .join();
    }

    WavelithAudioProcessor processor;
};

//==============================================================================
TEST_F (AttachmentTest, ConstructionOnTheMessageThreadDeliversThePresentValueOnce)
{
    parameter ("Wet_ch0").setValueNotifyingHost (parameter ("Wet_ch0").convertTo0to1 (42.0f));

    std::unique_ptr<FloatAttachment> wet;
    int calls = 0;
    bool storedYet = true;
    // While the constructor runs, the assignment to wet has not happened yet, so the callback sees
    // null. Starting storedYet at true makes the check below prove that the callback really set
    // it.
    wet = std::make_unique<FloatAttachment> (state(), "Wet_ch0", [&] { ++calls; storedYet = wet != nullptr; }, wetRange());

    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (storedYet) << "the first delivery runs before the constructor returns";
    EXPECT_EQ (wet->value, 42.0f);

    int boolCalls = 0;
    BoolAttachment symmetry (state(), "Symmetry_ch1", [&] { ++boolCalls; });
    EXPECT_EQ (boolCalls, 1);
    EXPECT_TRUE (symmetry.value);
}

TEST_F (AttachmentTest, ChangesFromAnotherThreadArriveLaterOnTheMessageThreadCollapsedToTheLatest)
{
    std::vector<float> seen;
    // Stays null during construction, so the first delivery is not recorded and seen holds only
    // what comes later. The callback could not read wet itself then, as it is still being built.
    FloatAttachment* wetPointer = nullptr;
    FloatAttachment wet (state(), "Wet_ch0", [&] { if (wetPointer != nullptr) seen.push_back (wetPointer->value); }, wetRange());
    wetPointer = &wet;

    setFromOtherThread ("Wet_ch0", { 10.0f, 20.0f, 30.0f });

    EXPECT_TRUE (seen.empty()) << "onChange ran on the changing thread";
    // The attachment's mirror still shows the default, although the parameter is already at 30:
    // the mirror, too, is updated only on the message thread.
    EXPECT_EQ (wet.value, 100.0f);

    dispatchPendingMessages();

    EXPECT_EQ (seen, std::vector<float> { 30.0f });
    EXPECT_EQ (wet.value, 30.0f);
}

TEST_F (AttachmentTest, CallbacksOfOffThreadChangesRunOnTheMessageThread)
{
    bool onMessageThread = true;
    int calls = 0;
    BoolAttachment linked (state(), "Wet_is_linked", [&]
                           {
                               ++calls;
                               // Once false it stays false, so a single call on the wrong thread
                               // is enough to fail the test.
                               onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
                           });

    setFromOtherThread ("Wet_is_linked", { 0.0f });
    dispatchPendingMessages();

    // One call from the construction and one from the change.
    EXPECT_EQ (calls, 2);
    EXPECT_TRUE (onMessageThread);
    EXPECT_FALSE (linked.value);
}

TEST_F (AttachmentTest, AMessageThreadChangeDropsAnOlderPendingOne)
{
    std::vector<float> seen;
    FloatAttachment* wetPointer = nullptr;
    FloatAttachment wet (state(), "Wet_ch0", [&] { if (wetPointer != nullptr) seen.push_back (wetPointer->value); }, wetRange());
    wetPointer = &wet;

    setFromOtherThread ("Wet_ch0", { 10.0f });
    // Delivered at once, while the 10 from the other thread is still pending. If that update were
    // not dropped, the dispatch below would add a second entry to seen.
    parameter ("Wet_ch0").setValueNotifyingHost (parameter ("Wet_ch0").convertTo0to1 (70.0f));
    dispatchPendingMessages();

    EXPECT_EQ (seen, std::vector<float> { 70.0f });
    EXPECT_EQ (wet.value, 70.0f);
}

TEST_F (AttachmentTest, ANotificationOvertakenByANewerWriteDeliversTheParameterValue)
{
    // Two threads changing a parameter at once: the older write's notification can arrive last,
    // after the newer one's. Whichever thread it arrives on, the attachment must end at the
    // parameter's value, not at the one the late notification carries.
    FloatAttachment wet (state(), "Wet_ch0", [] {}, wetRange());

    setFromOtherThread ("Wet_ch0", { 30.0f });
    // Calls the listener directly with an outdated 10 while the parameter stands at 30, which
    // reproduces the late arrival without depending on thread timing.
    std::thread ([&wet] { wet.parameterChanged ("Wet_ch0", 10.0f); }).join();
    dispatchPendingMessages();
    EXPECT_EQ (wet.value, 30.0f) << "a hand-over from another thread";

    // No dispatch before the check: on the message thread the notification is handled within the
    // call.
    wet.parameterChanged ("Wet_ch0", 10.0f);
    EXPECT_EQ (wet.value, 30.0f) << "on the message thread";

    BoolAttachment linked (state(), "Wet_is_linked", [] {});
    setFromOtherThread ("Wet_is_linked", { 0.0f });
    std::thread ([&linked] { linked.parameterChanged ("Wet_is_linked", 1.0f); }).join();
    dispatchPendingMessages();
    EXPECT_FALSE (linked.value);
}

TEST_F (AttachmentTest, SetParameterValueSnapsAndSendsOnlyRealChanges)
{
    auto& p = parameter ("Wet_ch0");
    // Observing starts before the attachment exists, so the count of 0 below also shows that
    // constructing one sends nothing to the host.
    HostObserver host (p);
    std::vector<float> seen;
    FloatAttachment* wetPointer = nullptr;
    FloatAttachment wet (state(), "Wet_ch0", [&] { if (wetPointer != nullptr) seen.push_back (wetPointer->value); }, wetRange());
    wetPointer = &wet;

    wet.setParameterValue (100.0f); // the value it already has
    EXPECT_EQ (host.valueChanges, 0);
    EXPECT_TRUE (seen.empty());

    // 49.6 rounds to 50, which is 0.5 when normalised over 0..100.
    wet.setParameterValue (49.6f); // snapped to the step of 1, delivered back synchronously
    EXPECT_EQ (host.valueChanges, 1);
    EXPECT_EQ (seen, std::vector<float> { 50.0f });
    EXPECT_FLOAT_EQ (p.getValue(), 0.5f);

    wet.setParameterValue (250.0f); // clamped to the range
    EXPECT_EQ (wet.value, 100.0f);
}

TEST_F (AttachmentTest, SetParameterValueFromInsideOnChangeSendsNothing)
{
    auto& p = parameter ("Wet_ch0");
    std::unique_ptr<FloatAttachment> wet;
    int calls = 0;
    // The null check skips the delivery during construction. On the later change to 20 the
    // callback asks for 21; if that were sent, each delivery would trigger the next one.
    wet = std::make_unique<FloatAttachment> (state(), "Wet_ch0", [&]
                                             {
                                                 ++calls;
                                                 if (wet != nullptr)
                                                     wet->setParameterValue (wet->value + 1.0f); // would feed itself
                                             },
                                             wetRange());

    // Created after the attachment, so it counts only what follows.
    HostObserver host (p);
    p.setValueNotifyingHost (p.convertTo0to1 (20.0f));

    EXPECT_EQ (calls, 2);
    EXPECT_EQ (host.valueChanges, 1); // only the change made above
    EXPECT_EQ (wet->value, 20.0f);
}

TEST_F (AttachmentTest, GesturesReachTheHostAndUnknownIDsStayInert)
{
    auto& p = parameter ("Wet_ch0");
    HostObserver host (p);
    FloatAttachment wet (state(), "Wet_ch0", [] {}, wetRange());

    wet.beginGesture();
    wet.setParameterValue (30.0f);
    wet.endGesture();
    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);

    int calls = 0;
    // With no parameter behind the ID there is nothing to deliver, so not even the construction
    // calls onChange, and setting 12 leaves value at 0.
    FloatAttachment unknownFloat (state(), "No-Such-Parameter", [&] { ++calls; }, wetRange());
    BoolAttachment unknownBool (state(), "No-Such-Switch", [&] { ++calls; });
    unknownFloat.beginGesture();
    unknownFloat.setParameterValue (12.0f);
    unknownFloat.endGesture();
    unknownBool.toggle();

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (unknownFloat.value, 0.0f);
    EXPECT_TRUE (unknownBool.value); // toggle still flips the mirror
}

TEST_F (AttachmentTest, BoolAttachmentIsOnFromHalfWay)
{
    BoolAttachment symmetry (state(), "Symmetry_ch0", [] {});

    // 0.5 itself counts as on and 0.49 as off. The expected results alternate, so from the second
    // case on a setValue without effect would fail.
    const std::pair<float, bool> cases[] = { { 0.5f, true }, { 0.49f, false }, { 1.0f, true }, { 0.0f, false } };

    for (auto [plain, expected] : cases)
    {
        symmetry.setValue (plain);
        EXPECT_EQ (symmetry.value, expected) << plain;
    }
}

TEST_F (AttachmentTest, ToggleFlipsTheSwitchInsideAGesture)
{
    auto& p = parameter ("Symmetry_ch0");
    HostObserver host (p);
    int calls = 0;
    BoolAttachment symmetry (state(), "Symmetry_ch0", [&] { ++calls; });

    symmetry.toggle();
    EXPECT_FALSE (symmetry.value);
    EXPECT_EQ (p.getValue(), 0.0f);
    // The construction's delivery plus one for the toggle: the change comes back through the
    // parameter once, not twice.
    EXPECT_EQ (calls, 2);

    symmetry.toggle();
    EXPECT_TRUE (symmetry.value);
    EXPECT_EQ (p.getValue(), 1.0f);
    // Each toggle makes one value change, enclosed in one gesture of its own.
    EXPECT_EQ (host.valueChanges, 2);
    EXPECT_EQ (host.gestureBegins, 2);
    EXPECT_EQ (host.gestureEnds, 2);
}

TEST_F (AttachmentTest, ToggleFromInsideOnChangeDoesNothing)
{
    std::unique_ptr<BoolAttachment> symmetry;
    // If the inner toggle took effect, it would turn the switch back on, and the checks below
    // would find it at 1 instead of 0.
    symmetry = std::make_unique<BoolAttachment> (state(), "Symmetry_ch0", [&] { if (symmetry != nullptr) symmetry->toggle(); });

    parameter ("Symmetry_ch0").setValueNotifyingHost (0.0f);

    EXPECT_FALSE (symmetry->value);
    EXPECT_EQ (parameter ("Symmetry_ch0").getValue(), 0.0f);
}

TEST_F (AttachmentTest, DestroyingAnAttachmentDropsItsPendingUpdate)
{
    int calls = 0;
    auto wet = std::make_unique<FloatAttachment> (state(), "Wet_ch0", [&] { ++calls; }, wetRange());
    auto symmetry = std::make_unique<BoolAttachment> (state(), "Symmetry_ch0", [&] { ++calls; });
    // Forgets the two deliveries made during construction.
    calls = 0;

    setFromOtherThread ("Wet_ch0", { 5.0f });
    setFromOtherThread ("Symmetry_ch0", { 0.0f });
    // Makes sure there is something to drop; without a pending update the rest of the test would
    // prove nothing.
    ASSERT_TRUE (wet->isUpdatePending());
    ASSERT_TRUE (symmetry->isUpdatePending());

    wet.reset();
    symmetry.reset();
    dispatchPendingMessages();
    // Covers the listener registration as well as the pending update: a registration left behind
    // would lead this change to a destroyed object.
    setFromOtherThread ("Wet_ch0", { 6.0f }); // no longer registered
    dispatchPendingMessages();

    EXPECT_EQ (calls, 0);
}

TEST_F (AttachmentTest, AnEmptyCallbackFailsAtTheFirstDelivery)
{
    // Calling an empty std::function throws, and since the first delivery happens inside the
    // constructor, the exception leaves from there and no attachment comes into being.
    EXPECT_THROW (FloatAttachment (state(), "Wet_ch0", {}, wetRange()), std::bad_function_call);
    EXPECT_THROW (BoolAttachment (state(), "Symmetry_ch0", {}), std::bad_function_call);

    // The failed attachments unregistered: later changes reach nobody.
    parameter ("Wet_ch0").setValueNotifyingHost (0.25f);
    // There is no expectation to check here: the test passes when neither change throws or crashes
    // by reaching a listener that no longer exists.
    parameter ("Symmetry_ch0").setValueNotifyingHost (0.0f);
}
} // namespace
