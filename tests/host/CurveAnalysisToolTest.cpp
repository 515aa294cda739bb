// wavelith-render --analyse held against what the plug-in really does to a sine: the same settings
// rendered at 1x and measured with a Fourier transform of whole periods. The settings take in the
// whole path: input and output gain, a wet blend, and Remove DC.

#include "JuceCompat.h"
#include "support/ChildOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
juce::String runTool (const juce::StringArray& arguments, int& exitCode)
{
    juce::StringArray command { WAVELITH_RENDER_TOOL, "--no-progress" };
    command.addArray (arguments);
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    const auto output = wavelith::test::readWholeOutput (process);
    exitCode = (int) process.getExitCode();
    return output;
}

// Harmonic number -> dB re fundamental, from the first channel's table of --analyse.
std::map<int, double> firstChannelTable (const juce::String& printed)
{
    std::map<int, double> table;
    // Text without "harmonic" gives an empty table. Cutting at the first "THD" keeps a later
    // channel's rows from overwriting the first channel's.
    const auto channel0 = printed.fromFirstOccurrenceOf ("harmonic", false, false).upToFirstOccurrenceOf ("THD", false, false);

    for (const auto& line : juce::StringArray::fromLines (channel0))
    {
        auto fields = juce::StringArray::fromTokens (line.trim(), " ", "");
        fields.removeEmptyStrings();

        // Only rows made of a whole number and one more field count, so headings and blank lines
        // drop out: "3  -41.5" becomes table[3] = -41.5.
        if (fields.size() == 2 && fields[0].containsOnly ("0123456789"))
            table[fields[0].getIntValue()] = fields[1].getDoubleValue();
    }

    return table;
}

constexpr int period = 128; // samples: harmonic 8 at 3 kHz, far below the rate's Nyquist
constexpr int length = 512 * period; // 1.4 s: Remove DC has long settled in the last quarter

// A bent, asymmetric curve that gives both odd and even harmonics well above the noise.
const juce::StringArray curveSettings { "--set", "Symmetry_ch0=off", "--set", "Y_k12_ch0=0.7", "--set", "Tangent_k12_ch0=0",
                                        "--set", "Tangent_k10_ch0=1.4", "--set", "Input-Gain_ch0=2dB",
                                        "--set", "Output-Gain_ch0=-3dB", "--set", "Wet_ch0=70", "--remove-dc", "on" };
} // namespace

TEST (CurveAnalysisTool, HarmonicsMatchASineRenderedAtOneTimes)
{
    juce::TemporaryFile inputFile (".wav"), outputFile (".wav");
    const auto level = 0.5;

    {
        juce::AudioBuffer<float> sine (1, length);

        for (int i = 0; i < length; ++i)
            sine.setSample (0, i, (float) (level * std::sin (2.0 * M_PI * i / period)));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (inputFile.getFile().createOutputStream());
        auto writer = wavelith::compat::createWriter (wav, stream, 48000.0, 1, 32);
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (sine, 0, length);
    }

    int exitCode = -1;
    auto render = curveSettings;
    render.insert (0, outputFile.getFile().getFullPathName());
    render.insert (0, inputFile.getFile().getFullPathName());
    render.add ("--bits");
    render.add ("32");
    const auto rendered = runTool (render, exitCode);
    ASSERT_EQ (exitCode, 0) << rendered;

    auto analyse = curveSettings;
    analyse.add ("--analyse");
    analyse.add ("--level");
    analyse.add (juce::String (20.0 * std::log10 (level), 6));
    const auto printed = runTool (analyse, exitCode);
    ASSERT_EQ (exitCode, 0) << printed;
    const auto table = firstChannelTable (printed);
    ASSERT_EQ ((int) table.size(), 16) << printed;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (outputFile.getFile()));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> output (2, length);
    reader->read (&output, 0, length, 0, true, true);

    // Whole periods from the last quarter, when every smoother has long settled.
    const auto amplitude = [&] (int k)
    {
        double c = 0.0, s = 0.0;

        for (int i = 3 * length / 4; i < length; ++i)
        {
            c += output.getSample (0, i) * std::cos (2.0 * M_PI * k * i / period);
            s += output.getSample (0, i) * std::sin (2.0 * M_PI * k * i / period);
        }

        return std::sqrt (c * c + s * s);
    };

    const auto fundamental = amplitude (1);

    for (int k = 2; k <= 8; ++k)
    {
        const auto measured = 20.0 * std::log10 (amplitude (k) / fundamental);
        ASSERT_GT (measured, -70.0) << "harmonic " << k << " is too weak to compare with a float file";
        EXPECT_NEAR (table.at (k), measured, 0.1) << "harmonic " << k << "\n" << printed;
    }

    double squares = 0.0;

    for (int i = 3 * length / 4; i < length; ++i)
        squares += output.getSample (0, i) * output.getSample (0, i);

    const auto rms = printed.fromFirstOccurrenceOf ("Output", false, false).trim().getDoubleValue();
    EXPECT_NEAR (rms, 10.0 * std::log10 (squares / (length / 4)), 0.01) << printed;
}

TEST (CurveAnalysisTool, RefusesWhatItCannotAnalyse)
{
    const struct
    {
        juce::StringArray arguments;
        // A part of the expected output, not the whole of it.
        const char* message;
    } cases[] = {
        { { "--analyse", "--level", "20" }, "--level takes a level from -36 to 12 dBFS" },
        { { "--analyse", "--level", "loud" }, "--level takes a level" },
        { { "--level", "-6" }, "--level goes with --analyse" },
        { { "--analyse", "in.wav", "out.wav" }, "--analyse takes no input" },
        { { "--analyse", "--set", "Nope=1" }, "unknown parameter ID" },
    };

    for (const auto& c : cases)
    {
        // Reset for each case, so that a tool that fails to start cannot pass on the previous
        // case's exit code.
        int exitCode = -1;
        const auto printed = runTool (c.arguments, exitCode);
        EXPECT_EQ (exitCode, 2) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (printed.contains (c.message)) << printed;
    }
}
