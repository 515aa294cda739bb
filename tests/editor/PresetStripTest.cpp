// The editor's preset strip in a real window: the menu driven by its keys, the curve view
// following the preset, the modified mark, and a user preset saved and loaded back.

#include "editor/EditorTestSupport.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetApplication.h"
#include "presets/PresetFile.h"
#include "processor/StateProperties.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <map>

#include <cstdlib>
#include <iostream>

namespace
{
using namespace wavelith;
using namespace wavelith::test;

float plainValue (WavelithAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.valueTreeState->getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

void setPlain (WavelithAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.valueTreeState->getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The newest window on the desktop: the menu, or its open sub-menu.
juce::Component* newestWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    return desktop.getNumComponents() > 0 ? desktop.getComponent (desktop.getNumComponents() - 1) : nullptr;
}

void press (int keyCode)
{
    auto* window = newestWindow();
    ASSERT_NE (window, nullptr);
    window->keyPressed (juce::KeyPress (keyCode));
    runMessageLoop (30);
}

class PresetStripTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display (scripts/with-display.sh)";

        // The user's presets go where the platform's rule puts them: here, a folder of our own.
        ASSERT_TRUE (dataHome.createDirectory());
        ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

        editor = std::make_unique<WavelithAudioProcessorEditor> (processor);
        editor->setSize (660, 808);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        editor->toFront (true);

        // The window manager gives the window the focus a user's click would; menus close when
        // the application has none.
        // A loaded machine's window manager can be slow to do so: the window asks again.
        for (int attempt = 0; attempt < 10 && ! juce::Process::isForegroundProcess(); ++attempt)
        {
            editor->toFront (true);
            runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 500);
        }

        runMessageLoop (50);
    }

    void TearDown() override
    {
        if (editor == nullptr && ! dataHome.exists())
            return;

        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        runMessageLoop (20);
        ::unsetenv ("XDG_DATA_HOME");
        dataHome.deleteRecursively();
    }

    PresetStrip& strip() { return editor->getContent().presetStrip; }

    // How strongly the curve view shows a curve at (x, y) in curve units (the view spans -2..2):
    // the curve colours are pure blue and red, the grid grey.
    int curveAt (const juce::Image& image, float x, float y)
    {
        const auto px = 9.0f + (x + 2.0f) / 4.0f * 482.0f, py = 9.0f + 482.0f - (y + 2.0f) / 4.0f * 482.0f;
        auto best = 0;

        for (int dy = -2; dy <= 2; ++dy)
        {
            const auto c = image.getPixelAt (juce::roundToInt (px), juce::roundToInt (py) + dy);
            best = juce::jmax (best, juce::jmax ((int) c.getBlue(), (int) c.getRed()) - (int) c.getGreen());
        }

        return best;
    }

    // A name of this process's own: test processes run side by side and each deletes its folder.
    juce::File dataHome { juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("wavelith-presets-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())) };
    WavelithAudioProcessor processor;
    std::unique_ptr<WavelithAudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (PresetStripTest, SitsBesideTheBannerAndOpensOnInit)
{
    auto& content = editor->getContent();
    EXPECT_EQ (content.presetStrip.getBounds(), juce::Rectangle<int> (404, 772, 216, 28));
    EXPECT_EQ (content.removeDcButton.getBounds(), juce::Rectangle<int> (146, 772, 108, 28));
    EXPECT_EQ (strip().getShownName(), "Init");
    EXPECT_FALSE (strip().isModified());
    EXPECT_EQ (strip().getUserPresets().getFolder(), dataHome.getChildFile ("Wavelith/Presets"));

    // Every control of the design keeps its place: nothing of the strip overlaps one.
    for (auto* child : content.getChildren())
        if (child != &content.presetStrip && child != &content.removeDcButton && child->isVisible())
        {
            EXPECT_FALSE (child->getBounds().intersects (content.presetStrip.getBounds())) << child->getName();
            EXPECT_FALSE (child->getBounds().intersects (content.removeDcButton.getBounds())) << child->getName();
        }

    EXPECT_TRUE (writePng (snapshot (*editor), artefactFile ("editor-preset-strip.png")));
}

TEST_F (PresetStripTest, AFactoryPresetChosenWithTheMenusKeysShowsItsCurve)
{
    const auto before = snapshot (*editor);
    EXPECT_GT (curveAt (before, 1.5f, 1.5f), 100) << "the identity curve to start with";

    // Click the name: the menu opens under it. A menu closes at once in an application without
    // the focus, so this part needs the window manager to have given it (it does on an idle
    // display; the choice below is checked either way).
    if (juce::Process::isForegroundProcess())
    {
        const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
        strip().getNameButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > windowsBefore; }));
        press (juce::KeyPress::escapeKey);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == windowsBefore; }));
    }
    else
    {
        std::cout << "[ NOTE     ] the window never got the focus: the menu was not opened\n";
    }

    // The entry "Hard Clip" in the "Clipping" sub-menu, chosen the way the menu reports a
    // choice. (On the virtual display an open menu closes by itself within a few milliseconds,
    // as menus do when their application loses the focus, so its keys cannot be driven here.)
    const auto menu = strip().createMenu();
    int chosen = 0;

    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (items.getItem().text == "Hard Clip")
            chosen = items.getItem().itemID;

    strip().menuItemChosen (chosen);
    EXPECT_EQ (strip().getShownName(), "Hard Clip");
    EXPECT_FALSE (strip().isModified());
    EXPECT_EQ (plainValue (processor, "Input-Gain_ch0"), 6.0f);
    EXPECT_EQ (wavelith::getCurrentPresetName (processor), "Hard Clip");

    // The curve view follows: flat at 0.5 above the knee, no longer on the diagonal.
    runMessageLoop (150);
    const auto after = snapshot (*editor);
    EXPECT_TRUE (writePng (after, artefactFile ("editor-hard-clip.png")));
    EXPECT_GT (curveAt (after, 1.5f, 0.5f), 100);
    EXPECT_LT (curveAt (after, 1.5f, 1.5f), 60);

    // The arrows step through the menu's order; the keys do the same.
    strip().getNextButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return strip().getShownName() == "Diode Clip"; })) << strip().getShownName();
    EXPECT_TRUE (strip().keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (strip().getShownName(), "Hard Clip");
}

TEST_F (PresetStripTest, AChangedKnotShowsTheMarkAndAUserPresetKeepsIt)
{
    strip().menuItemChosen (PresetStrip::factoryBase + 1); // "Gentle Saturation"
    ASSERT_EQ (strip().getShownName(), "Gentle Saturation");

    // A knot moved, as the curve view or a host moves it: the mark appears within a refresh.
    setPlain (processor, "Y_k2_ch0", 0.3f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return strip().isModified(); }, 1000));
    EXPECT_EQ (strip().getShownName(), "Gentle Saturation *");

    // "Remove DC" is part of what a preset keeps.
    editor->getContent().removeDcButton.triggerClick();
    runMessageLoop (20);
    EXPECT_TRUE (wavelith::stateProperties::isSwitchOn (processor.parameters.valueTreeState->state, wavelith::stateProperties::removeDc));

    EXPECT_EQ (strip().saveUserPreset ("Softer Knee", "Live", false), PresetStrip::SaveResult::saved) << strip().getLastError();
    const auto file = dataHome.getChildFile ("Wavelith/Presets/Live/Softer Knee" + wavelith::PresetFile::fileExtension);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (strip().getShownName(), "Softer Knee");
    EXPECT_EQ (strip().saveUserPreset ("softer knee", "Live", false), PresetStrip::SaveResult::exists) << "never replaced unasked";
    EXPECT_EQ (strip().saveUserPreset ("..", "", false), PresetStrip::SaveResult::failed);

    // Elsewhere, then back through the menu's user section.
    strip().menuItemChosen (PresetStrip::initItem);
    EXPECT_EQ (strip().getShownName(), "Init");
    EXPECT_EQ (plainValue (processor, "enabled_k2"), 0.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! editor->getContent().removeDcButton.getToggleState(); }, 1000));

    int userItem = 0;

    const auto menu = strip().createMenu();

    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (items.getItem().text == "Softer Knee")
            userItem = items.getItem().itemID;

    ASSERT_GE (userItem, (int) PresetStrip::userBase);
    strip().menuItemChosen (userItem);
    EXPECT_EQ (strip().getShownName(), "Softer Knee");
    EXPECT_NEAR (plainValue (processor, "Y_k2_ch0"), 0.3f, 1.0e-6f);
    EXPECT_EQ (plainValue (processor, "Input-Gain_ch0"), 3.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor->getContent().removeDcButton.getToggleState(); }, 1000));

    // A session reopened later shows the name it was saved with.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    editor.reset();
    WavelithAudioProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    PresetManager reopenedPresets (reopened);
    PresetStrip reopenedStrip (reopenedPresets);
    EXPECT_EQ (reopenedStrip.getShownName(), "Softer Knee");
    EXPECT_FALSE (reopenedStrip.isModified());
}

TEST_F (PresetStripTest, TheMenuMarksTheUsersEntriesApartFromFactoryOnesOfTheSameName)
{
    ASSERT_EQ (strip().saveUserPreset ("Tape Soft Clip", "Saturation", false), PresetStrip::SaveResult::saved) << strip().getLastError();
    ASSERT_EQ (strip().saveUserPreset ("Gentle Saturation", "", false), PresetStrip::SaveResult::saved) << strip().getLastError();

    // Every entry by where it sits: "submenu/item", with the mark an item carries.
    std::map<juce::String, juce::String> marks;
    const auto menu = strip().createMenu();

    for (juce::PopupMenu::MenuItemIterator top (menu); top.next();)
    {
        const auto& item = top.getItem();

        if (item.subMenu == nullptr)
            marks[item.text] = item.shortcutKeyDescription;
        else
            for (juce::PopupMenu::MenuItemIterator inner (*item.subMenu); inner.next();)
                marks[item.text + "/" + inner.getItem().text] = inner.getItem().shortcutKeyDescription;
    }

    const std::pair<const char*, const char*> expected[] = {
        { "Saturation/Tape Soft Clip", "" },
        { "Saturation (user)/Tape Soft Clip", "user" },
        { "Saturation/Gentle Saturation", "" },
        { "Gentle Saturation", "user" },
    };

    for (const auto& [entry, mark] : expected)
    {
        ASSERT_EQ (marks.count (entry), 1u) << entry;
        EXPECT_EQ (marks[entry], juce::String (mark)) << entry;
    }
}

TEST_F (PresetStripTest, ABrokenUserPresetIsRefusedAndChangesNothing)
{
    const auto folder = dataHome.getChildFile ("Wavelith/Presets");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Broken" + wavelith::PresetFile::fileExtension).replaceWithText ("<WAVELITH-PRESET version=\"1\"><PARAM id="));

    strip().menuItemChosen (PresetStrip::factoryBase + 4); // "Hard Clip"
    const auto entry = strip().getUserPresets().find ("broken");
    ASSERT_TRUE (entry.has_value());
    EXPECT_FALSE (strip().loadUserPreset (*entry));
    EXPECT_TRUE (strip().getLastError().contains ("Broken")) << strip().getLastError();
    EXPECT_EQ (strip().getShownName(), "Hard Clip");
    EXPECT_EQ (plainValue (processor, "Input-Gain_ch0"), 6.0f);

    // The refusal is told in a dialog of the editor's look.
    runMessageLoop (50);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    dialog->exitModalState (0);
    runMessageLoop (20);
}
} // namespace

TEST_F (PresetStripTest, APresetLoadAndTheRemoveDcToggleAreOneUndoStepEach)
{
    auto& history = processor.editHistory;
    const auto stepsBefore = history.getNumUndoSteps();
    const auto menu = strip().createMenu();
    int chosen = 0;

    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (items.getItem().text == "Full-Wave Octave")
            chosen = items.getItem().itemID;

    ASSERT_NE (chosen, 0);
    const auto values = [this]
    {
        std::vector<float> result;

        for (auto* parameter : processor.getParameters())
            result.push_back (parameter->getValue());

        return result;
    };
    const auto initValues = values();

    strip().menuItemChosen (chosen);
    ASSERT_EQ (history.getNumUndoSteps(), stepsBefore + 1) << "a preset of many parameters is one step";
    const auto isRemovingDc = [this] { return wavelith::stateProperties::isSwitchOn (processor.parameters.valueTreeState->state,
                                                                                    wavelith::stateProperties::removeDc); };
    ASSERT_TRUE (isRemovingDc()) << "this preset needs the DC filter";

    const auto presetValues = values();
    ASSERT_NE (presetValues, initValues);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (values(), initValues);
    EXPECT_FALSE (isRemovingDc());

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (values(), presetValues);
    EXPECT_TRUE (isRemovingDc());

    // The toggle beside the banner is an edit like any other.
    const auto stepsBeforeToggle = history.getNumUndoSteps();
    editor->getContent().removeDcButton.triggerClick();
    runMessageLoop (20);
    EXPECT_FALSE (isRemovingDc());
    EXPECT_EQ (history.getNumUndoSteps(), stepsBeforeToggle + 1);
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (isRemovingDc());
}
