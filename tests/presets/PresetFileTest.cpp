// Preset files: what is saved loads back alike, what is broken is refused and changes nothing,
// and a preset never touches the session's oversampling.

#include "presets/FactoryPresets.h"
#include "presets/PresetApplication.h"
#include "presets/PresetFile.h"
#include "processor/StateProperties.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace wavelith;
using wavelith::test::ProcessorUnderTest;

// Moves presets between processors, text and files and compares what a processor holds before and
// after. Snapshots of the parameters in plain units, keyed by ID, are compared exactly, so one
// changed parameter is enough to fail. Texts to load are edited from one factory preset or written
// by hand, and are parsed completely before anything is applied. The last test loads presets on
// its own thread while a second one processes blocks; the two share the processor, a constant
// input and atomics.
std::map<juce::String, float> plainValues (const WavelithAudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());

    return values;
}

bool removesDc (const WavelithAudioProcessor& processor)
{
    return (bool) processor.parameters.valueTreeState->state.getProperty (stateProperties::removeDc, false);
}

// Loads a file's text the way the editor does: parse, then apply only what parsed.
bool loadText (WavelithAudioProcessor& processor, const juce::String& text, juce::String& error)
{
    const auto preset = PresetFile::fromText (text, error);

    // A refused text stops here, so the processor is not touched and error holds the reason.
    if (preset.has_value())
        applyPreset (processor, *preset);

    return preset.has_value();
}

juce::String warmTubeText()
{
    // The preset must exist, since the pointer is dereferenced, and the edited cases rely on its
    // text holding version 1, Input-Gain_ch0 at 6 and Wet_ch0 at 100.
    return PresetFile::toXml (*FactoryPresets::find ("Warm Tube"))->toString();
}

// Counts begins and ends apart, so a gesture left open shows as a difference.
struct GestureCounter : juce::AudioProcessorListener
{
    int begun = 0, ended = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
};
} // namespace

TEST (PresetFile, ASavedPresetLoadsBackToTheSameParametersAndTheSameSound)
{
    ProcessorUnderTest source;
    applyPreset (source.processor, *FactoryPresets::find ("Warm Tube"));
    // Edits on top of the factory preset, so a load that fell back on the factory values would be
    // noticed.
    source.set ("Y_k3_ch0", -0.4321f);
    source.set ("Wet_ch0", 70.0f);
    source.set ("Mid-Side", 1.0f);

    const juce::TemporaryFile file (PresetFile::fileExtension);
    juce::String error;
    // The temporary name has no file yet, so saving with replacement off succeeds here, while the
    // same kind of call further down is refused.
    ASSERT_TRUE (PresetFile::save (capturePreset (source.processor, "Tweaked Tube", "Mine"), file.getFile(), false, error)) << error;

    const auto loaded = PresetFile::load (file.getFile(), error);
    ASSERT_TRUE (loaded.has_value()) << error;
    EXPECT_EQ (loaded->name, "Tweaked Tube");
    EXPECT_EQ (loaded->category, "Mine");

    // Into an instance that was somewhere else entirely.
    ProcessorUnderTest restored;
    // Starting from other values makes a parameter that the loaded preset failed to set stand out
    // in the comparison.
    applyPreset (restored.processor, *FactoryPresets::find ("Multi Fold"));
    restored.set ("Smoothing-Time", 3.0f);
    applyPreset (restored.processor, *loaded);

    // Exact float equality: the text in the file must carry enough digits for every value to read
    // back as the same float.
    EXPECT_EQ (plainValues (restored.processor), plainValues (source.processor));
    EXPECT_TRUE (removesDc (restored.processor));
    EXPECT_EQ (getCurrentPresetName (restored.processor), "Tweaked Tube");
    EXPECT_TRUE (matchesPreset (restored.processor, *loaded));

    const auto input = wavelith::test::makeSignal (20000);
    // Both are prepared only after their parameters are set, so none is moved while the 40 blocks
    // of 500 samples are rendered.
    source.prepare (48000.0, 500);
    restored.prepare (48000.0, 500);
    const auto a = source.process (input, 500);
    const auto b = restored.process (input, 500);

    for (int c = 0; c < 2; ++c)
        ASSERT_EQ (a.channels[c], b.channels[c]) << "channel " << c;

    // Saving never replaces a file unasked.
    EXPECT_FALSE (PresetFile::save (FactoryPresets::getInit(), file.getFile(), false, error));
    EXPECT_TRUE (error.contains ("already exists")) << error;
    EXPECT_EQ (PresetFile::load (file.getFile(), error)->name, "Tweaked Tube");
}

TEST (PresetFile, BrokenFilesAreRefusedWithAReasonAndChangeNothing)
{
    const auto good = warmTubeText();

    struct Case
    {
        const char* what;
        juce::String text;
        const char* reason; // part of the message; null when the file must be taken
    };

    // The edits rely on the exact attribute text that toXml writes. juce::String::replace returns
    // the text unchanged when nothing matches, so a stale pattern in a refusal case would load as
    // a good file and fail the check. 1e999 is beyond the largest double.
    const Case cases[] = {
        { "not XML", "Tape Soft Clip, drive 8 dB", "not XML" },
        { "empty", "  \n", "empty" },
        { "another root", "<WAVELITH-PARAMETERS><PARAM id=\"Wet_ch0\" value=\"10\"/></WAVELITH-PARAMETERS>", "not a Wavelith preset" },
        { "truncated", good.substring (0, good.length() / 2), "not well-formed" },
        { "no version", good.replace ("version=\"1\"", "release=\"1\""), "format version" },
        { "NaN value", good.replace ("id=\"Input-Gain_ch0\" value=\"6\"", "id=\"Input-Gain_ch0\" value=\"nan\""), "Input-Gain_ch0" },
        { "infinite value", good.replace ("id=\"Wet_ch0\" value=\"100\"", "id=\"Wet_ch0\" value=\"1e999\""), "Wet_ch0" },
        { "value with a unit", good.replace ("id=\"Input-Gain_ch0\" value=\"6\"", "id=\"Input-Gain_ch0\" value=\"6dB\""), "not a finite number" },
        { "parameter without id", good.replace ("id=\"Wet_ch0\"", "name=\"Wet_ch0\""), "no id" },
        { "unknown ID", good.replace ("<PARAM id=\"Wet_ch0\"", "<PARAM id=\"Drive\" value=\"3\"/><PARAM id=\"Wet_ch0\""), nullptr },
        { "out of range", good.replace ("id=\"Input-Gain_ch0\" value=\"6\"", "id=\"Input-Gain_ch0\" value=\"100\""), nullptr },
        { "a later version", good.replace ("version=\"1\"", "version=\"7\""), nullptr },
    };

    for (const auto& c : cases)
    {
        ProcessorUnderTest p;
        // A preset other than the one in the text, so that its name tells an untouched processor
        // from a loaded one.
        applyPreset (p.processor, *FactoryPresets::find ("Stair Steps"));
        const auto before = plainValues (p.processor);

        juce::String error;
        const auto taken = loadText (p.processor, c.text, error);

        if (c.reason != nullptr)
        {
            EXPECT_FALSE (taken) << c.what;
            EXPECT_TRUE (error.contains (c.reason)) << c.what << ": " << error;
            EXPECT_EQ (plainValues (p.processor), before) << c.what;
            EXPECT_EQ (getCurrentPresetName (p.processor), "Stair Steps") << c.what;
            continue;
        }

        ASSERT_TRUE (taken) << c.what << ": " << error;
        const auto values = plainValues (p.processor);
        EXPECT_EQ (values.count ("Drive"), 0u);
        EXPECT_EQ (getCurrentPresetName (p.processor), "Warm Tube") << c.what;
        // Clamped to the range as a host's value would be; everything else as the file says.
        EXPECT_EQ (values.at ("Input-Gain_ch0"), juce::String (c.what) == "out of range" ? 48.0f : 6.0f) << c.what;
        EXPECT_EQ (values.at ("Symmetry_ch0"), 0.0f) << c.what;
    }
}

TEST (PresetFile, APresetKeepsTheSessionsOversamplingAndResetsWhatItDoesNotName)
{
    ProcessorUnderTest p;
    // These start away from what the file or the defaults would give, so keeping and resetting can
    // be told apart: 3 must stay, 321 must return to 50.
    p.set ("Oversampling", 3.0f);
    p.set ("Linear-Phase-Oversampling", 1.0f);
    p.set ("Smoothing-Time", 321.0f);
    p.set ("enabled_k1", 1.0f);

    // A hand-made file naming the oversampling: it is ignored, like an unknown ID.
    juce::String error;
    ASSERT_TRUE (loadText (p.processor,
                           "<WAVELITH-PRESET version=\"1\" name=\"Drive\">"
                           "<PARAM id=\"Oversampling\" value=\"0\"/><PARAM id=\"Linear-Phase-Oversampling\" value=\"0\"/>"
                           "<PARAM id=\"Input-Gain_ch0\" value=\"12\"/></WAVELITH-PRESET>",
                           error)) << error;

    const auto values = plainValues (p.processor);
    EXPECT_EQ (values.at ("Oversampling"), 3.0f);
    EXPECT_EQ (values.at ("Linear-Phase-Oversampling"), 1.0f);
    EXPECT_EQ (values.at ("Input-Gain_ch0"), 12.0f);
    EXPECT_EQ (values.at ("Smoothing-Time"), 50.0f) << "not named: back to its default";
    EXPECT_EQ (values.at ("enabled_k1"), 0.0f);
    // Not set above and on by default, so resetting means each parameter's own default and not
    // zero.
    EXPECT_EQ (values.at ("enabled_k8"), 1.0f);

    const auto captured = capturePreset (p.processor, "Mine");
    EXPECT_EQ (captured.values.count ("Oversampling"), 0u);
    EXPECT_EQ (captured.values.count ("Linear-Phase-Oversampling"), 0u);
    // The two oversampling parameters are the only ones left out, so a captured preset names all
    // the others.
    EXPECT_EQ (captured.values.size(), p.processor.getParameters().size() - 2);
}

TEST (PresetFile, LoadingMovesEachChangedParameterInItsOwnGesture)
{
    ProcessorUnderTest p;
    GestureCounter gestures;
    p.processor.addListener (&gestures);

    applyPreset (p.processor, *FactoryPresets::find ("Hard Clip"));
    // A fresh processor differs from this preset in more than ten parameters, each moved in a
    // gesture of its own.
    EXPECT_GT (gestures.begun, 10);
    EXPECT_EQ (gestures.begun, gestures.ended);

    // Loading it again moves nothing.
    const auto before = gestures.begun;
    applyPreset (p.processor, *FactoryPresets::find ("Hard Clip"));
    EXPECT_EQ (gestures.begun, before);

    // gestures is declared after p and destroyed first, so the processor must drop the pointer
    // before the scope ends.
    p.processor.removeListener (&gestures);
}

TEST (PresetFile, LoadingWhileAudioRunsMovesParametersAsAutomationDoesWithoutAllocatingOnTheAudioThread)
{
    ProcessorUnderTest p;
    p.prepare (48000.0, 256);
    const auto input = wavelith::test::makeSignal (256, 0.5);

    std::atomic<bool> stop { false };
    std::atomic<long> allocations { 0 }, blocks { 0 };
    std::atomic<bool> finite { true };

    // The audio thread, as a host runs it, while the message thread below loads presets.
    std::thread audio ([&]
    {
        auto block = input;
        double* channels[] = { block.channels[0].data(), block.channels[1].data() };
        // The buffer refers to the vectors in block without copying, so processBlock overwrites
        // them: they are refilled on each pass, and the finite check reads the output there.
        juce::AudioBuffer<double> buffer (channels, 2, 256);
        juce::MidiBuffer midi;

        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                std::copy (input.channels[c].begin(), input.channels[c].end(), block.channels[c].begin());

            // Begins after the copy and is read right after processBlock, so the test's own work
            // stays out of the count.
            wavelith::test::ScopedAllocationCounter counter;
            p.processor.processBlock (buffer, midi);
            allocations += counter.getAllocations();

            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite (block.channels[0][(size_t) i]);

            ++blocks;
        }
    });

    for (const char* name : { "Fuzz", "Crossover", "Parallel Octave", "Init", "Sine Fold", "Half-Wave Rectifier" })
    {
        applyPreset (p.processor, *FactoryPresets::find (name));
        // Waits until 20 more blocks have finished, 5120 samples or about 107 ms of audio, so that
        // each preset is processed by the running thread before the next one is loaded.
        const auto until = blocks + 20;

        while (blocks < until)
            std::this_thread::yield();
    }

    stop = true;
    // Joined before the results are read and before p is destroyed. Destroying a joinable
    // std::thread ends the program, so no ASSERT may return between its start and this line.
    audio.join();

    EXPECT_TRUE (finite);

    if (wavelith::test::ScopedAllocationCounter::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }

    // This is the last name in the list above; the two must change together.
    EXPECT_TRUE (matchesPreset (p.processor, *FactoryPresets::find ("Half-Wave Rectifier")));
}
