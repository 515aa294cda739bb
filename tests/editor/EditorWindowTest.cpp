// The editor window: layout at the design size, the stored width, scaling, and the picture.

#include "editor/EditorTestSupport.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace wavelith;
using namespace wavelith::test;
using Editor = WavelithAudioProcessorEditor;

// Opens real editors on a real processor and checks their layout, size, scaling, selection, look
// and painted pixels. The size tests work through one property of the processor's state tree: an
// editor reads its width there when it opens and writes it back when it opens or is resized.
// Layout is checked in design coordinates, 660 x 808, which the content keeps at every window
// size, while the picture is checked in screen pixels, at 0.75 of the design. Where a test depends
// on asynchronous updates, pending messages are dispatched before anything is read.
const juce::Identifier editorWidth { "editorWidth" };

// GoogleTest builds a new fixture for each test, so a width stored by one test can't reach the
// next.
class EditorWindowTest : public testing::Test
{
protected:
    // A ValueTree is a handle to shared data, so changing the returned copy changes the
    // processor's own state.
    juce::ValueTree tree() { return processor.parameters.valueTreeState->state; }

    // The caller owns the editor, which refers to the fixture's processor. As a local of the test
    // body it is destroyed before that member.
    std::unique_ptr<Editor> openEditor() { return std::make_unique<Editor> (processor); }

    WavelithAudioProcessor processor;
};

//==============================================================================
TEST_F (EditorWindowTest, EveryChildSitsWhereTheDesignPutsIt)
{
    auto editor = openEditor();
    auto& c = editor->getContent();

    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 660, 808));

    // Bounds are relative to the parent and leave out the content's transform, so design numbers
    // hold although the window opens at 495 x 606.
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        { &c.splineEditor, { 9, 9, 482, 482 } },
        { &c.knotEditor, { 8, 500, 488, 128 } },
        { &c.channelLabels, { 8, 636, 40, 128 } },
        { &c.symmetryControl, { 47, 636, 112, 128 } },
        { &c.inputGainControl, { 158, 636, 112, 128 } },
        { &c.outputGainControl, { 269, 636, 112, 128 } },
        { &c.wetControl, { 380, 636, 112, 128 } },
        { &c.midSideButton.getControl(), { 532, 500, 80, 32 } },
        { &c.gainMeter, { 539, 8, 71, 484 } },
        { &c.urlField, { 8, 793, 128, 12 } },
    };

    for (auto& [component, bounds] : table)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (c.splineEditor.getKnotPanelArea(), juce::Rectangle<int> (8, 482, 488, 145));

    // The two grids (JUCE 7 lays a fixed-width item out one pixel wider than JUCE 8).
    const std::pair<juce::Component*, juce::Rectangle<int>> grids[] = {
        { &c.smoothingLabel, { 500, 564, 151, 32 } },
        { &c.smoothingSlider.getControl(), { 521, 596, 108, 32 } },
        { &c.oversamplingLabel, { 500, 668, 151, 32 } },
        { &c.oversamplingBox.getControl(), { 540, 704, 70, 24 } },
        { &c.linearPhaseButton.getControl(), { 515, 732, 120, 32 } },
    };

    for (auto& [component, bounds] : grids)
    {
        const auto actual = component->getBounds();
        EXPECT_NEAR (actual.getX(), bounds.getX(), 1) << actual.toString();
        EXPECT_NEAR (actual.getY(), bounds.getY(), 1) << actual.toString();
        EXPECT_NEAR (actual.getWidth(), bounds.getWidth(), 1) << actual.toString();
        EXPECT_NEAR (actual.getHeight(), bounds.getHeight(), 1) << actual.toString();
    }
}

//==============================================================================
TEST_F (EditorWindowTest, OpensAtTheStoredWidthClampedToHalfAndTwiceTheDesign)
{
    struct Case
    {
        juce::var stored;
        int width, height;
    };

    // The height follows from the clamped width as width * 808 / 660: 331 gives 405.2, hence 405,
    // and 1000 gives 1224. Text without a number counts as 0 and lands on the minimum, whereas NaN
    // gives the default width, as an absent value does.
    const Case cases[] = {
        { juce::var(), 495, 606 }, // absent
        { 200, 330, 404 },
        { 5000, 1320, 1616 },
        { 990, 990, 1212 },
        { 331, 331, 405 }, // the height is truncated
        { "1000", 1000, 1224 }, // as a loaded state holds it
        { "wide", 330, 404 },
        { std::numeric_limits<double>::quiet_NaN(), 495, 606 },
        { -1.0e300, 330, 404 },
    };

    for (const auto& c : cases)
    {
        // Setting a void value would leave the property in the tree, so the absent case has to
        // remove it.
        if (c.stored.isVoid())
            tree().removeProperty (editorWidth, nullptr);
        else
            tree().setProperty (editorWidth, c.stored, nullptr);

        // Lives for one pass only, so no editor is open when the next case changes the property.
        auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored.toString();
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored.toString();
        // For 5000 this reads 1320: the clamped width replaces the one that was stored.
        EXPECT_EQ ((int) tree()[editorWidth], c.width) << "the opening size is stored";
    }
}

TEST_F (EditorWindowTest, AResizeScalesTheContentAndIsRememberedForTheNextEditor)
{
    auto editor = openEditor();
    // 990 / 660 and 1212 / 808 are both 1.5, the scale expected below.
    editor->setSize (990, 1212);

    const auto& content = editor->getContent();
    EXPECT_EQ (content.getTransform(), juce::AffineTransform::scale (1.5f));
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 660, 808));
    EXPECT_EQ ((int) tree()[editorWidth], 990);

    // With the first editor gone, the width can only reach the next one through the processor's
    // state.
    editor.reset();
    auto next = openEditor();
    EXPECT_EQ (next->getWidth(), 990);
    EXPECT_EQ (next->getHeight(), 1212);
}

TEST_F (EditorWindowTest, AResizeToNothingChangesNothing)
{
    auto editor = openEditor();
    // setSize bypasses the constrainer, so the zeros do reach the editor. Had the first call
    // stored its 0, the second, ignored for its zero height, would not repair it and the last
    // check would fail.
    editor->setSize (0, 606);
    editor->setSize (495, 0);

    EXPECT_EQ (editor->getContent().getTransform(), juce::AffineTransform::scale (0.75f));
    EXPECT_EQ ((int) tree()[editorWidth], 495);
}

TEST_F (EditorWindowTest, TheCornerGripKeepsTheAspectRatioAndTheLimits)
{
    auto editor = openEditor();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 660.0 / 808.0);

    struct Case
    {
        juce::Rectangle<int> requested;
        int width, height;
    };

    // Dragging the bottom-right corner from 495 x 606.
    const Case cases[] = {
        { { 0, 0, 660, 700 }, 660, 808 },
        { { 0, 0, 5000, 5000 }, 1320, 1616 },
        { { 0, 0, 10, 10 }, 330, 404 },
    };

    for (const auto& c : cases)
    {
        auto bounds = c.requested;
        // The flags are top, left, bottom, right. The call corrects the rectangle in place, hence
        // the copy, and leaves the editor's size alone. 660 x 700 is too wide for the ratio, so
        // the width stands and the height grows to 808.
        constrainer->checkBounds (bounds, editor->getBounds(), {}, false, false, true, true);
        EXPECT_NEAR (bounds.getWidth(), c.width, 1) << c.requested.toString();
        EXPECT_NEAR (bounds.getHeight(), c.height, 1) << c.requested.toString();
    }
}

TEST_F (EditorWindowTest, OpensWithKnotEightSelected)
{
    auto editor = openEditor();
    dispatchPendingMessages(); // the selector tells the curve view asynchronously

    auto& content = editor->getContent();
    // The knot index counts from 0 and the selector's id from 1, so 7 and 8 mean the same knot.
    EXPECT_EQ (content.knotEditor.getSelectedKnot(), 7);
    EXPECT_EQ (content.knotEditor.getKnotSelector().getSelectedId(), 8);
    EXPECT_EQ (content.splineEditor.getSelectedKnot(), 7);
}

TEST_F (EditorWindowTest, TheEditorCarriesItsOwnLook)
{
    auto editor = openEditor();
    // Addresses are compared, so an equal but separate look would fail. The knot editor has to
    // find the same object through its parents.
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->lookAndFeel);
    EXPECT_EQ (&editor->getContent().knotEditor.getLookAndFeel(), &editor->lookAndFeel);

    // The outline is the look's text colour at half brightness; the panels are black at 0.6.
    EXPECT_EQ (editor->getContent().lineColour, juce::Colour (0xff7f7f7f));
    // The alpha byte comes first: 0.6 * 255 = 153 = 0x99.
    EXPECT_EQ (editor->getContent().panelColour, juce::Colour (0x99000000));
    EXPECT_EQ (editor->getContent().urlField.getText(), juce::String (WAVELITH_COMPANY_WEBSITE));
}

TEST_F (EditorWindowTest, SnapshotAtTheDefaultSize)
{
    auto editor = openEditor();
    dispatchPendingMessages();

    const auto image = snapshot (*editor);
    ASSERT_EQ (image.getWidth(), 495);
    ASSERT_EQ (image.getHeight(), 606);
    // The picture is kept for people to look at; only the pixel checks below judge it.
    EXPECT_TRUE (writePng (image, artefactFile ("editor-default-size.png")));

    const auto scale = 495.0f / 660.0f;
    const auto at = [&] (float designX, float designY)
    {
        // Design point (512, 516), for example, is read at pixel (384, 387).
        return image.getPixelAt (juce::roundToInt (designX * scale), juce::roundToInt (designY * scale));
    };

    // Somewhere on the identity diagonal of the curve view (482 pixels, values -2..2), the
    // curve's blue; the curve is one design pixel wide, so look at the pixels around it.
    const auto nearTheCurve = [&] (int column)
    {
        // The view starts at (9, 9) and y grows downwards, so column 200 is looked up at (209,
        // 291).
        const auto x = 9.0f + (float) column, y = 9.0f + 482.0f - (float) column;
        auto best = 0;

        // A step of 1 / scale design pixels is one screen pixel, so no row is skipped. Blue minus
        // red is 0 for any grey, which keeps grid lines or text from passing as the curve.
        for (float dy = -2.0f; dy <= 2.0f; dy += 1.0f / scale)
            best = juce::jmax (best, (int) at (x, y + dy).getBlue() - (int) at (x, y + dy).getRed());

        return best;
    };

    for (const auto column : { 60, 200, 300, 420 })
        EXPECT_GT (nearTheCurve (column), 100) << "column " << column;

    // A bare spot of the mid/side panel: the background picture under black at 0.6.
    const auto background = editor->getContent().background;
    ASSERT_TRUE (background.isValid());
    EXPECT_EQ (background.getWidth(), 710);
    EXPECT_EQ (background.getHeight(), 868);
    juce::Image expectedBackground (juce::Image::ARGB, 495, 606, true);
    {
        // The inner scope ends the drawing before any pixel is read back.
        juce::Graphics g (expectedBackground);
        g.drawImage (background, expectedBackground.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    const auto bare = at (512.0f, 516.0f);
    const auto under = expectedBackground.getPixelAt (juce::roundToInt (512.0f * scale), juce::roundToInt (516.0f * scale));
    // Black at 0.6 leaves 0.4 of each colour channel; the 3 allows for rounding.
    EXPECT_TRUE (isNear (bare, juce::Colour::fromFloatRGBA (under.getFloatRed() * 0.4f, under.getFloatGreen() * 0.4f,
                                                            under.getFloatBlue() * 0.4f, 1.0f), 3))
        << bare.toDisplayString (true) << " over " << under.toDisplayString (true);

    // The meter at 0 dB: black bars, with both hold marks on the centre line in green.
    auto greenest = juce::Colours::black;

    // The meter's centre is at 8 + 484 / 2 = 250. Scaling may blend the thin marks into
    // neighbouring rows, so the greenest pixel nearby counts.
    for (float dy = -1.5f; dy <= 1.5f; dy += 0.5f)
        if (at (550.0f, 250.0f + dy).getGreen() > greenest.getGreen())
            greenest = at (550.0f, 250.0f + dy);

    EXPECT_GT ((int) greenest.getGreen(), 60) << greenest.toDisplayString (true);
    EXPECT_LT ((int) greenest.getRed(), 20) << greenest.toDisplayString (true);
    // Fifty design pixels above the centre no bar may show.
    EXPECT_EQ (at (550.0f, 200.0f), juce::Colours::black);

    // Also kept at the design size, where every design pixel is a screen pixel.
    editor->setSize (660, 808);
    EXPECT_TRUE (writePng (snapshot (*editor), artefactFile ("editor-design-size.png")));
}
} // namespace
