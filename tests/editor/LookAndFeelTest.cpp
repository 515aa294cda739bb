// The plug-in's look: sizes after the editor's scaling, fonts, colours, the drawn toggle and
// knob, and the default look-and-feel across several editors.

#include "editor/EditorTestSupport.h"
#include "editor/SimpleLookAndFeel.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "processor/WavelithAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace wavelith;
using namespace wavelith::test;

// The bounds of the pixels within an area whose alpha reaches a threshold.
juce::Rectangle<int> opaqueBounds (const juce::Image& image, juce::Rectangle<int> area, int minimumAlpha = 128)
{
    // The first matching pixel replaces this empty rectangle instead of being joined to it, since
    // a union would stretch the result to the origin. If no pixel matches, it is returned empty,
    // which callers use to check that nothing was drawn.
    juce::Rectangle<int> found;

    // Right and bottom are exclusive, so an area of { 2, 0, 4, 10 } covers x from 2 to 5 and y
    // from 0 to 9.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= minimumAlpha)
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });

    return found;
}

//==============================================================================
TEST (LookAndFeelTest, TheEditorScalesThreeSizesAndInstallsItAsTheDefault)
{
    WavelithAudioProcessor processor;
    WavelithAudioProcessorEditor editor (processor);
    const auto& look = editor.lookAndFeel;

    EXPECT_FLOAT_EQ (look.fontSize, 14.4f);
    EXPECT_FLOAT_EQ (look.textBoxFontSize, 12.0f);
    EXPECT_FLOAT_EQ (look.rotaryInset, 8.0f);
    EXPECT_EQ (look.fontStyle, juce::Font::bold);
    EXPECT_FLOAT_EQ (look.tickSize, 18.0f);

    // Compares addresses: the default has to be this editor's own object, not another look with
    // equal settings.
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &look);
}

TEST (LookAndFeelTest, ColoursOfTheFrameworkIDs)
{
    SimpleLookAndFeel look;

    // Colours are written as ARGB with the alpha first, so each entry here is fully opaque.
    const std::pair<int, juce::uint32> table[] = {
        { juce::Label::textColourId, 0xffffffff },
        { juce::Slider::thumbColourId, 0xffff00ff },
        { juce::Slider::rotarySliderFillColourId, 0xff0000ff },
        { juce::Slider::rotarySliderOutlineColourId, 0xff8a2be2 },
        { juce::Slider::textBoxBackgroundColourId, 0xff000000 },
        { juce::Slider::textBoxOutlineColourId, 0xff555555 },
        { juce::ComboBox::outlineColourId, 0xff808080 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff555555 },
        { juce::ToggleButton::tickDisabledColourId, 0xffffffff },
    };

    for (auto [id, argb] : table)
        EXPECT_EQ (look.findColour (id), juce::Colour (argb)) << std::hex << id;

    look.textColour = juce::Colours::orange;
    // A changed colour field reaches the framework's colour IDs through this call, so it has to
    // come after the assignment.
    look.applyColours();
    EXPECT_EQ (look.findColour (juce::ToggleButton::tickColourId), juce::Colours::orange);
}

TEST (LookAndFeelTest, LabelFontsDependOnWhereTheLabelSits)
{
    WavelithAudioProcessor processor;
    WavelithAudioProcessorEditor editor (processor);
    auto& look = editor.lookAndFeel;

    juce::Slider slider;
    // The slider makes its text box through its look, so the look is set before the child label is
    // searched for.
    slider.setLookAndFeel (&look);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    juce::Label plain ({}, "Wet");

    juce::Label* textBox = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            textBox = label;

    juce::Label* boxLabel = nullptr;
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            boxLabel = label;

    ASSERT_NE (textBox, nullptr);
    ASSERT_NE (boxLabel, nullptr);

    // The parent decides the font: a slider's label is smaller and plain, a combo box's label has
    // the full size but is plain, and a label without such a parent is bold.
    const struct
    {
        juce::Label* label;
        float height;
        bool bold;
    } cases[] = { { textBox, 12.0f, false }, { boxLabel, 14.4f, false }, { &plain, 14.4f, true } };

    for (const auto& c : cases)
    {
        const auto font = look.getLabelFont (*c.label);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
        EXPECT_EQ (font.isBold(), c.bold);
    }

    juce::TextButton button;
    // The button height of 100 would leave room for a much larger font, so this shows that the
    // look's own size is the limit.
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 100).getHeight(), 14.4f);

    // Both controls let go of the look while it still exists; it belongs to the editor and ends
    // with it.
    slider.setLookAndFeel (nullptr);
    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeelTest, AFlatToggleKeepsItsFullSizeTickBox)
{
    SimpleLookAndFeel look;
    juce::ToggleButton button;
    button.setLookAndFeel (&look);
    // The button is deliberately lower than its tick box: (10 - 18) / 2 = -4 is where the box
    // starts when centred.
    button.setSize (60, 10);
    button.setToggleState (true, juce::dontSendNotification);

    // The 18-pixel box starts at y = -4: its left edge (a line of width 1 at x = 4) runs the
    // full height, its corners are out of sight, and the tick fills (8, 1, 10, 8).
    const auto image = snapshot (button);
    // A line of width 1 centred on x = 4 covers half of pixel columns 3 and 4, so each is only
    // about half opaque. The lower threshold of 64 catches both, which gives the width of 2.
    EXPECT_EQ (opaqueBounds (image, { 2, 0, 4, 10 }, 64), juce::Rectangle<int> (3, 0, 2, 10));

    // The area covers x from 6 to 20, between the box's left edge at 4 and its right edge at 22,
    // so only the tick can be found in it.
    const auto tick = opaqueBounds (image, { 6, 0, 15, 10 });
    // The tick's edges are smoothed, so each side may be a pixel off.
    EXPECT_NEAR (tick.getX(), 8, 1);
    EXPECT_NEAR (tick.getRight(), 18, 1);
    EXPECT_NEAR (tick.getY(), 1, 1);
    EXPECT_NEAR (tick.getBottom(), 9, 1);

    button.setToggleState (false, juce::dontSendNotification);
    // The box's top and bottom lines lie outside the button's height, so without the tick this
    // area has to be empty.
    EXPECT_TRUE (opaqueBounds (snapshot (button), { 6, 0, 15, 10 }).isEmpty());

    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeelTest, ADisabledKnobShowsNoValueArcAndIsDimmed)
{
    SimpleLookAndFeel look;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setSize (80, 80);
    // Three quarters of the range gives a value arc that is long enough to count when the knob is
    // enabled.
    slider.setValue (slider.getMaximum() * 0.75);

    const auto isFill = [] (juce::Colour c) { return c.getAlpha() > 200 && isNear (c, juce::Colour (0xff0000ff), 30); };
    const auto isOutline = [] (juce::Colour c) { return c.getAlpha() > 200 && isNear (c, juce::Colour (0xff8a2be2), 30); };
    // The same hue at roughly half opacity. The alpha ranges do not overlap, so a pixel cannot
    // count as both normal and dimmed outline.
    const auto isDimmedOutline = [] (juce::Colour c)
    {
        return c.getAlpha() > 100 && c.getAlpha() < 150 && isNear (c, juce::Colour (0xff8a2be2), 30);
    };

    const auto enabled = snapshot (slider);
    EXPECT_GT (countPixels (enabled, isFill), 100);
    EXPECT_GT (countPixels (enabled, isOutline), 20);

    slider.setEnabled (false);
    const auto disabled = snapshot (slider);
    // Zero is required, not just fewer pixels: a single fully opaque pixel in either colour would
    // mean that some part ignored the disabled state.
    EXPECT_EQ (countPixels (disabled, isFill), 0);
    EXPECT_EQ (countPixels (disabled, isOutline), 0);
    EXPECT_GT (countPixels (disabled, isDimmedOutline), 100);

    slider.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (LookAndFeelTest, AnOpenEditorKeepsItsLookWhenAnotherGoesAway)
{
    // Declared before the editors, so both processors outlive them.
    WavelithAudioProcessor first, second;
    std::unique_ptr<juce::AudioProcessorEditor> firstEditor (first.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> secondEditor (second.createEditor());
    auto& firstLook = dynamic_cast<WavelithAudioProcessorEditor&> (*firstEditor).lookAndFeel;
    // Used for its address only. The look itself is destroyed with the second editor further down.
    const auto* secondLook = &dynamic_cast<WavelithAudioProcessorEditor&> (*secondEditor).lookAndFeel;
    ASSERT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), secondLook) << "the newest editor's look is the default";

    // Refers into the first editor, so it is valid only until that one is reset at the end.
    auto& content = dynamic_cast<WavelithAudioProcessorEditor&> (*firstEditor).getContent();
    secondEditor.reset();

    // The default passes to the editor still open, which keeps its own look down to its children.
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &firstLook);
    EXPECT_EQ (&firstEditor->getLookAndFeel(), &firstLook);
    // Children are checked as well as the editor, because they find their look through their
    // parents or the default, and either could still point to the closed editor's.
    EXPECT_EQ (&content.smoothingLabel.getLookAndFeel(), &firstLook);
    EXPECT_EQ (&content.knotEditor.getActiveButton().getControl().getLookAndFeel(), &firstLook);

    const auto font = firstLook.getLabelFont (content.smoothingLabel);
    EXPECT_FLOAT_EQ (font.getHeight(), 14.4f);
    EXPECT_TRUE (font.isBold());

    // With the last editor gone the framework's own look is back, no dangling one.
    firstEditor.reset();
    // The framework's own look has no address known here, so the check is by type. The earlier
    // references to the first editor's look are invalid by now and are not used.
    EXPECT_EQ (dynamic_cast<SimpleLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr);
}
} // namespace
