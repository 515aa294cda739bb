// The harmonics view over the curve view: opened by its toggle in the editor's window, it shows
// bars and the figures of CurveHarmonics for the curve the view draws, at the input's level.

#include "editor/EditorTestSupport.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "support/MessageLoop.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wavelith;
using namespace wavelith::test;

TEST (HarmonicsView, TheToggleOpensBarsOfTheDrawnCurveAtTheInputsLevel)
{
    ProcessorUnderTest p;
    // An asymmetric curve: even harmonics and DC.
    p.set ("Symmetry_ch0", 0.0f);
    p.set ("Y_k12_ch0", 0.7f);
    p.set ("Tangent_k12_ch0", 0.0f);
    p.set ("Tangent_k10_ch0", 1.4f);
    p.prepare (48000.0, 256);
    WavelithAudioProcessorEditor editor (p.processor);
    dispatchPendingMessages();

    auto& curveView = editor.getContent().splineEditor;
    auto& view = curveView.getHarmonicsView();
    EXPECT_FALSE (view.isVisible());

    curveView.getHarmonicsToggle().triggerClick();
    dispatchPendingMessages();
    ASSERT_TRUE (view.isVisible());
    EXPECT_EQ (view.getLevelDb(), -6.0) << "no input: -6 dBFS";

    // The figures are the analysis of the knot set the curve view draws.
    KnotSet knots;
    p.processor.parameters.spline->readKnotSet (knots);
    const auto expected = CurveHarmonics::analyse (knots.slots.data(), knots.numSlots, Double2 (0.0), 0, std::pow (10.0, -6.0 / 20.0));
    EXPECT_NEAR (view.getHarmonics().harmonicDb (2), expected.harmonicDb (2), 1e-9);
    EXPECT_GT (view.getHarmonics().harmonicDb (2), -100.0);

    const auto image = snapshot (editor);
    EXPECT_TRUE (writePng (image, artefactFile ("editor-harmonics.png")));
    const auto bars = countPixels (image, [&] (juce::Colour c) { return isNear (c, view.barColours[0], 12); });
    EXPECT_GT (bars, 500) << "the fundamental's and the 2nd harmonic's bars at least";

    // It follows the input's peak in half-dB steps, analysing only when that level changes.
    p.process (makeSines (0.25, 0.25, 1024), 256);
    curveView.followInput (juce::Time::getMillisecondCounterHiRes());
    EXPECT_EQ (view.getLevelDb(), -12.0);

    const auto analyses = view.getNumAnalyses();
    view.setLevelDb (3.0);
    view.setLevelDb (3.0);
    EXPECT_EQ (view.getNumAnalyses(), analyses + 1);
    view.setLevelDb (40.0);
    EXPECT_EQ (view.getLevelDb(), 12.0) << "clamped to the slider's range";

    // A changed curve is analysed again; a chosen level stays.
    p.set ("Y_k12_ch0", 0.2f);
    dispatchPendingMessages();
    EXPECT_EQ (view.getLevelDb(), 12.0);
    EXPECT_GT (view.getNumAnalyses(), analyses + 2);
}
