// The harmonics view over the curve view: opened by its toggle in the editor's window, it shows
// bars and the figures of CurveHarmonics for the processor's path, at the input's level; the
// same figures wavelith-render --analyse prints.

#include "dsp/GainRamp.h"
#include "editor/EditorTestSupport.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetApplication.h"
#include "support/ChildOutput.h"
#include "support/MessageLoop.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

    // The figures are the analysis of the processor's whole path.
    const auto expected = CurveHarmonics::analyse (p.processor.readAnalysedPath(), 0, decibelsToGain (-6.0));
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

namespace
{
// What --analyse prints for the first channel: "harmonic k" -> dB, and "THD", "DC", "RMS",
// "peak" -> their dB figures ("-inf" as the floor); "relative" is 1 when it says the harmonics
// are re the input's sine.
std::map<juce::String, double> analyseByTool (const juce::String& preset, double levelDb, juce::String& printed)
{
    juce::ChildProcess process;
    const juce::StringArray command { WAVELITH_RENDER_TOOL, "--analyse", "--preset", preset, "--level", juce::String (levelDb, 1) };

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    printed = wavelith::test::readWholeOutput (process);
    const auto number = [] (const juce::String& text) { return text.trim().startsWith ("-inf") ? CurveHarmonics::floorDb : text.getDoubleValue(); };
    const auto channel0 = printed.fromFirstOccurrenceOf ("Channel 0", false, false).upToFirstOccurrenceOf ("Channel 1", false, false);
    std::map<juce::String, double> figures;
    figures["relative"] = channel0.contains ("re the input's sine") ? 1.0 : 0.0;

    for (const auto& line : juce::StringArray::fromLines (channel0))
    {
        auto fields = juce::StringArray::fromTokens (line.trim(), " ", "");
        fields.removeEmptyStrings();

        if (fields.size() == 2 && fields[0].containsOnly ("0123456789"))
            figures["harmonic " + fields[0]] = number (fields[1]);
        else if (fields[0] == "THD" && fields.size() >= 4)
            figures["THD"] = number (fields[3].trimCharactersAtStart ("("));
        else if (fields[0] == "DC")
            figures["DC"] = number (fields[1]);
        else if (fields[0] == "Output" && fields.size() >= 6)
        {
            figures["RMS"] = number (fields[1]);
            figures["peak"] = number (fields[4]);
        }
    }

    return figures;
}
} // namespace

TEST (HarmonicsView, ShowsWhatTheRenderersAnalysisPrintsForEveryFactoryPreset)
{
    ProcessorUnderTest p;
    p.prepare (48000.0, 256);
    WavelithAudioProcessorEditor editor (p.processor);
    auto& curveView = editor.getContent().splineEditor;
    auto& view = curveView.getHarmonicsView();
    curveView.getHarmonicsToggle().triggerClick();
    dispatchPendingMessages();
    ASSERT_TRUE (view.isVisible());

    const auto db = [] (double v) { return std::max (v, CurveHarmonics::floorDb); };
    int withoutFundamental = 0;

    for (const auto& preset : FactoryPresets::getAll())
    {
        // "Remove DC" is no parameter: the view finds it at the hub's next tick.
        applyPreset (p.processor, preset);
        runMessageLoop (3 * ParameterHub::repaintIntervalMs);

        for (const auto levelDb : { -24.0, 0.0 })
        {
            view.setLevelDb (levelDb);
            juce::String printed;
            const auto tool = analyseByTool (preset.name, levelDb, printed);
            ASSERT_GE (tool.size(), 20u) << preset.name << "\n" << printed;
            const auto& shown = view.getHarmonics();
            const auto context = preset.name + " at " + juce::String (levelDb) + " dBFS\n" + printed;

            // The tool prints two decimals.
            EXPECT_EQ (tool.at ("relative") != 0.0, shown.relativeToInput) << context;

            for (int k = 1; k <= CurveHarmonics::numHarmonics; ++k)
                EXPECT_NEAR (tool.at ("harmonic " + juce::String (k)), db (shown.harmonicDb (k)), 0.0051) << "harmonic " << k << ", " << context;

            if (std::isinf (shown.thd()))
            {
                EXPECT_EQ (tool.count ("THD"), 0u) << "no fundamental, no THD: " << context;
            }
            else
            {
                EXPECT_NEAR (tool.at ("THD"), db (shown.thdDb()), 0.0051) << context;
            }

            EXPECT_NEAR (tool.at ("DC"), db (shown.dcDb()), 0.0051) << context;
            EXPECT_NEAR (tool.at ("RMS"), db (shown.outputRmsDb()), 0.0051) << context;
            EXPECT_NEAR (tool.at ("peak"), db (CurveHarmonics::toDb (shown.outputPeak)), 0.0051) << context;
            withoutFundamental += shown.relativeToInput ? 1 : 0;
        }
    }

    EXPECT_GT (withoutFundamental, 0) << "the octave presets leave no fundamental: their harmonics are re the input";
}
