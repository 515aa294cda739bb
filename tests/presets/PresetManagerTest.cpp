// The preset manager without any editor: its name and mark follow what is told to it and what
// the state tree does (undo, a session restored from another thread), and its listeners hear
// each change once.

#include "presets/FactoryPresets.h"
#include "presets/PresetManager.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace wavelith;
using namespace wavelith::test;

struct CountingListener : PresetManager::Listener
{
    void presetChanged() override { ++count; }
    int count = 0;
};

void setPlain (WavelithAudioProcessor& processor, const juce::String& id, float value)
{
    // As the editor sets it: a gesture, one step of the edit history.
    auto* parameter = processor.parameters.valueTreeState->getParameter (id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

class PresetManagerTest : public testing::Test
{
protected:
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("wavelith-manager-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())) };
    WavelithAudioProcessor processor;
    PresetManager manager { processor, UserPresets (folder) };
    CountingListener listener;

    void SetUp() override { manager.addListener (&listener); }

    void TearDown() override
    {
        manager.removeListener (&listener);
        folder.deleteRecursively();
    }
};

TEST_F (PresetManagerTest, TheMarkFollowsTheSettingsAndTheNameFollowsUndo)
{
    EXPECT_EQ (manager.getName(), "Init") << "a fresh processor sounds like Init";

    manager.load (*FactoryPresets::find ("Hard Clip"));
    EXPECT_EQ (manager.getName(), "Hard Clip");
    EXPECT_FALSE (manager.isModified());
    EXPECT_EQ (listener.count, 1);

    setPlain (processor, "Y_k2_ch0", 0.3f);
    EXPECT_FALSE (manager.isModified()) << "only what its owner reports is compared";
    manager.settingsChanged();
    EXPECT_TRUE (manager.isModified());
    manager.settingsChanged();
    EXPECT_EQ (listener.count, 2) << "nothing new, nothing told";

    // "Remove DC" lives in the tree: the manager sees it change by itself.
    processor.parameters.valueTreeState->state.setProperty ("removeDc", true, nullptr);
    processor.parameters.valueTreeState->state.setProperty ("removeDc", false, nullptr);
    dispatchPendingMessages();
    EXPECT_TRUE (manager.isModified());

    // Undoing the load takes the name back with the parameters, once all of them are back.
    ASSERT_TRUE (processor.editHistory.undo()); // the knot
    manager.settingsChanged();
    EXPECT_FALSE (manager.isModified());
    ASSERT_TRUE (processor.editHistory.undo()); // the load
    ASSERT_TRUE (runMessageLoopUntil ([&] { return manager.getName() == "Init"; })) << manager.getName();
    EXPECT_FALSE (manager.isModified());
}

TEST_F (PresetManagerTest, AUserPresetSavedLoadsBackAndASessionRestoredElsewhereBringsItsName)
{
    manager.load (*FactoryPresets::find ("Gentle Saturation"));
    setPlain (processor, "Input-Gain_ch0", 2.0f);
    ASSERT_EQ (manager.save ("Warm", "Live", false), PresetManager::SaveResult::saved) << manager.getLastError();
    EXPECT_EQ (manager.save ("warm", "Live", false), PresetManager::SaveResult::exists);
    EXPECT_EQ (manager.getName(), "Warm");
    ASSERT_TRUE (manager.getCurrentEntry().has_value());

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    manager.step (1);
    EXPECT_EQ (manager.getName(), FactoryPresets::getAll().front().name) << "after the last program, the first";

    const auto programs = manager.getPrograms();
    EXPECT_EQ (programs.size(), FactoryPresets::getAll().size() + 1);
    EXPECT_EQ (programs.back().name, "Warm");

    // A host restores the session on a thread of its own: taken up on the message thread.
    std::thread ([&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); }).join();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return manager.getName() == "Warm"; }));
    EXPECT_FALSE (manager.isModified());
    ASSERT_TRUE (manager.getCurrentEntry().has_value());
    EXPECT_EQ (manager.getCurrentEntry()->category, "Live");

    EXPECT_TRUE (manager.deleteCurrent());
    EXPECT_FALSE (manager.getCurrentEntry().has_value());
    EXPECT_EQ (manager.getName(), "Warm") << "the settings stay, without a file";
}
} // namespace
