// The signal on the curve: where the shaper's input has been, drawn on each channel's curve in
// the editor's window, held for ~100 ms and released smoothly.

#include "editor/EditorTestSupport.h"
#include "editor/InputSpanFollower.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "support/MessageLoop.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wavelith;
using namespace wavelith::test;

TEST (InputOnCurve, TheFollowerWidensAtOnceHoldsThenFallsBackToNothing)
{
    InputSpanFollower follower;
    EXPECT_FALSE (follower.update (1.0f, -1.0f, 0.0)) << "no audio, nothing shown";
    EXPECT_FALSE (follower.isVisible());

    EXPECT_TRUE (follower.update (-0.5f, 0.8f, 50.0));
    EXPECT_FLOAT_EQ (follower.getLow(), -0.5f);
    EXPECT_FLOAT_EQ (follower.getHigh(), 0.8f);
    EXPECT_FLOAT_EQ (follower.getPeak(), 0.8f);

    // Quieter, but the louder span is still within the hold.
    follower.update (-0.1f, 0.1f, 100.0);
    EXPECT_FLOAT_EQ (follower.getHigh(), 0.8f);

    // Past the hold it falls back smoothly, not at once.
    follower.update (-0.1f, 0.1f, 200.0);
    EXPECT_LT (follower.getHigh(), 0.8f);
    EXPECT_GT (follower.getHigh(), 0.1f);

    // A span of zeros (silence) or no audio at all ends in nothing.
    for (double t = 250.0; t < 3000.0; t += 50.0)
        follower.update (0.0f, 0.0f, t);

    EXPECT_FALSE (follower.isVisible());
    EXPECT_EQ (follower.getLow(), 0.0f);
    EXPECT_EQ (follower.getHigh(), 0.0f);

    EXPECT_FALSE (follower.update (std::nanf (""), INFINITY, 3100.0)) << "broken values are ignored";
}

TEST (InputOnCurve, TheBandIsDrawnOnEachChannelsCurveWhereTheInputIs)
{
    ProcessorUnderTest p;
    p.prepare (48000.0, 256);
    WavelithAudioProcessorEditor editor (p.processor);
    dispatchPendingMessages();

    auto& view = editor.getContent().splineEditor;
    p.process (makeSines (0.5, 1.25), 256);
    view.followInput (juce::Time::getMillisecondCounterHiRes());

    ASSERT_TRUE (view.getInputFollower (0).isVisible());
    EXPECT_NEAR (view.getInputFollower (0).getHigh(), 0.5f, 1e-6f);
    EXPECT_NEAR (view.getInputFollower (1).getLow(), -1.25f, 1e-6f);

    // The brightest pixel of the design-size window around the curve of channel 0 at value x.
    const auto scale = (float) editor.getWidth() / 660.0f;
    const auto aroundTheCurve = [&] (const juce::Image& picture, float x)
    {
        const auto column = juce::roundToInt (view.xToPixel (x));
        const auto y = view.yToPixel ((float) view.getSampleYs (0)[(size_t) column]);
        juce::Colour brightest;

        for (float dy = -2.0f; dy <= 2.0f; dy += 0.5f)
        {
            const auto pixel = picture.getPixelAt (juce::roundToInt ((9.0f + (float) column) * scale),
                                                 juce::roundToInt ((9.0f + y + dy) * scale));
            if (pixel.getGreen() > brightest.getGreen())
                brightest = pixel;
        }

        return brightest;
    };

    const auto image = snapshot (editor);
    EXPECT_TRUE (writePng (image, artefactFile ("editor-input-on-curve.png")));

    // Channel 0's band (light blue, on top) inside its span; channel 1's (light red) beyond it up
    // to 1.25; only the plain curves (no green at all) beyond both.
    for (const auto x : { -0.4f, 0.0f, 0.3f })
    {
        const auto pixel = aroundTheCurve (image, x);
        EXPECT_GT (pixel.getGreen(), 60) << "x " << x;
        EXPECT_GT (pixel.getBlue(), pixel.getRed()) << "x " << x;
    }

    for (const auto x : { -1.0f, 0.9f })
    {
        const auto pixel = aroundTheCurve (image, x);
        EXPECT_GT (pixel.getGreen(), 40) << "x " << x;
        EXPECT_GT (pixel.getRed(), pixel.getBlue()) << "x " << x;
    }

    for (const auto x : { -1.7f, 1.6f })
        EXPECT_LT (aroundTheCurve (image, x).getGreen(), 30) << "x " << x;

    // Silence: the band falls back and goes away.
    StereoSignal silence;
    silence.channels[0].assign (256, 0.0);
    silence.channels[1].assign (256, 0.0);

    for (double t = 1.0; t < 3000.0; t += 50.0)
    {
        p.process (silence, 256);
        view.followInput (juce::Time::getMillisecondCounterHiRes() + t);
    }

    EXPECT_FALSE (view.getInputFollower (0).isVisible());
    EXPECT_FALSE (view.getInputFollower (1).isVisible());
    // Away from the selected knot 8 at (0, 0), whose halo stays without the mouse.
    EXPECT_LT (aroundTheCurve (snapshot (editor), 0.3f).getGreen(), 30);
}

// Only where the band's ends moved is drawn again, and that is all that changed: a window that
// paints only the areas the view marks, as a window does, always shows what a full paint shows.
TEST (InputOnCurve, AMovingBandRepaintsWhereItChangedAndLittleElse)
{
    // Stands in for the window: collects what the view marks, paints nothing itself.
    struct MarkedAreas : juce::CachedComponentImage
    {
        explicit MarkedAreas (juce::RectangleList<int>& toFill) : areas (toFill) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { areas.add ({ 0, 0, 1 << 20, 1 << 20 }); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
        void releaseResources() override {}

        juce::RectangleList<int>& areas;
    };

    ProcessorUnderTest p;
    WavelithAudioProcessorEditor editor (p.processor);
    dispatchPendingMessages();

    auto& view = editor.getContent().splineEditor;
    view.setKnotPanelArea ({}); // wherever the real mouse is, no knots
    const auto bounds = view.getLocalBounds();

    const auto paint = [&view] (juce::Image& image, const juce::RectangleList<int>& areas)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (areas);
        view.paintEntireComponent (g, false);
    };

    juce::Image shown (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    paint (shown, bounds);

    struct Step
    {
        const char* name;
        float low0, high0, low1, high1; // the spans handed over, none when low > high
        double elapsedMs;
        int maxPercentRepainted;
    };

    const Step steps[] = {
        { "appears", -0.5f, 0.5f, -0.4f, 0.45f, 50.0, 100 },
        { "widens a little", -0.52f, 0.53f, -0.41f, 0.47f, 50.0, 15 },
        { "held", -0.1f, 0.1f, -0.1f, 0.1f, 50.0, 0 },
        { "falls back", -0.1f, 0.1f, -0.1f, 0.1f, 150.0, 100 },
        { "moves off centre", 0.3f, 1.2f, -1.5f, -0.2f, 50.0, 100 },
        { "one channel stops", 1.0f, -1.0f, -1.5f, -0.2f, 50.0, 100 },
        { "silence", 1.0f, -1.0f, 1.0f, -1.0f, 3000.0, 100 },
    };

    auto now = juce::Time::getMillisecondCounterHiRes();

    for (const auto& step : steps)
    {
        juce::RectangleList<int> marked;
        view.setCachedComponentImage (new MarkedAreas (marked));
        marked.clear(); // what attaching it marks

        if (step.low0 <= step.high0)
            p.processor.inputSpan.widen (0, step.low0, step.high0);
        if (step.low1 <= step.high1)
            p.processor.inputSpan.widen (1, step.low1, step.high1);

        now += step.elapsedMs;
        view.followInput (now);
        view.setCachedComponentImage (nullptr);

        marked.clipTo (bounds);
        paint (shown, marked);

        juce::Image full (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        paint (full, bounds);

        auto differing = 0;
        for (int y = 0; y < full.getHeight(); ++y)
            for (int x = 0; x < full.getWidth(); ++x)
                differing += shown.getPixelAt (x, y) != full.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << step.name << ": pixels left as they were";

        std::int64_t repainted = 0;
        for (const auto& area : marked)
            repainted += (std::int64_t) area.getWidth() * area.getHeight();

        EXPECT_LE (100 * repainted, step.maxPercentRepainted * (std::int64_t) bounds.getWidth() * bounds.getHeight()) << step.name;
    }

    EXPECT_FALSE (view.getInputFollower (0).isVisible());
}
