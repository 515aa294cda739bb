// wavelith-render as a user runs it: the real executable, real files.

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

RunResult runTool (const juce::StringArray& arguments)
{
    juce::StringArray command { WAVELITH_RENDER_TOOL, "--no-progress" };
    command.addArray (arguments);

    juce::ChildProcess process;
    RunResult result;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

class RenderTool : public testing::Test
{
protected:
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeWav (const juce::String& name, int numChannels, int length, double sampleRate = 48000.0)
    {
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> signal (numChannels, length);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
                signal.setSample (c, i, (float) (0.5 * std::sin (0.01 * i * (c + 1))));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(),
                                                                              sampleRate, (unsigned) numChannels, 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (signal, 0, length);
        return file;
    }

    static juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> buffer;

        if (reader != nullptr)
        {
            buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        }

        return buffer;
    }

    int countFiles() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") ; }
    int countHiddenFiles() const { return folder.findChildFiles (juce::File::findFiles, false, ".*").size(); }
};
} // namespace

TEST_F (RenderTool, RendersAFileWithTheSameLengthAndReportsLatencyAndMeters)
{
    const auto input = writeWav ("in.wav", 2, 10000);
    const auto output = folder.getChildFile ("out.wav");

    const auto result = runTool ({ input.getFullPathName(), output.getFullPathName(), "--block", "300" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Latency")) << result.output;
    EXPECT_TRUE (result.output.contains ("Gain")) << result.output;

    const auto in = readWav (input);
    const auto out = readWav (output);
    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples());

    // The default curve is the identity: the file comes back as it went in.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (c, i), in.getSample (c, i), 1.0e-5) << "channel " << c << " sample " << i;
}

TEST_F (RenderTool, MonoInputBecomesStereoAndSettingsAndStatesApply)
{
    const auto input = writeWav ("mono.wav", 1, 4800);
    const auto state = folder.getChildFile ("quiet.state");

    auto result = runTool ({ input.getFullPathName(), folder.getChildFile ("first.wav").getFullPathName(),
                             "--set", "Output-Gain_ch0=-6.02dB", "--set", "Mid-Side=off", "--save-state", state.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    ASSERT_TRUE (state.existsAsFile());

    result = runTool ({ input.getFullPathName(), folder.getChildFile ("second.wav").getFullPathName(),
                        "--state", state.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto in = readWav (input);
    const auto first = readWav (folder.getChildFile ("first.wav"));
    const auto second = readWav (folder.getChildFile ("second.wav"));
    ASSERT_EQ (first.getNumChannels(), 2);

    // -6.02 dB is half the amplitude once the gain has settled at its target from the start.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            ASSERT_NEAR (first.getSample (c, i), 0.5f * in.getSample (0, i), 1.0e-3) << "channel " << c << " sample " << i;
            ASSERT_EQ (second.getSample (c, i), first.getSample (c, i)) << "the saved state renders the same";
        }
}

TEST_F (RenderTool, ErrorsAreClearAndLeaveNoOutputBehind)
{
    const auto input = writeWav ("in.wav", 2, 1000);
    const auto threeChannels = writeWav ("three.wav", 3, 1000);
    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("these are not samples");
    const auto notState = folder.getChildFile ("bad.state");
    notState.replaceWithText ("VC2! but nothing else");
    const auto output = folder.getChildFile ("out.wav").getFullPathName();
    const auto in = input.getFullPathName();

    struct Case { const char* name; juce::StringArray arguments; int exitCode; const char* message; };
    const Case cases[] = {
        { "missing input", { folder.getChildFile ("nope.wav").getFullPathName(), output }, 3, "no such file" },
        { "not audio", { notAudio.getFullPathName(), output }, 3, "not a WAV or AIFF file" },
        { "three channels", { threeChannels.getFullPathName(), output }, 3, "3 channels" },
        { "unknown parameter", { in, output, "--set", "Drive=3" }, 2, "unknown parameter ID \"Drive\"" },
        { "value out of range", { in, output, "--set", "Input-Gain_ch0=60dB" }, 2, "out of range" },
        { "not a number", { in, output, "--set", "Wet_ch0=lots" }, 2, "is not a number" },
        { "unknown choice", { in, output, "--set", "Oversampling=64x" }, 2, "is not one of 1x, 2x" },
        { "bad switch", { in, output, "--set", "Symmetry_ch0=maybe" }, 2, "is not on or off" },
        { "bad option", { in, output, "--louder" }, 2, "unknown option --louder" },
        { "bad block length", { in, output, "--block", "0" }, 2, "--block takes" },
        { "one file only", { in }, 2, "an input and an output file are needed" },
        { "not a state", { in, output, "--state", notState.getFullPathName() }, 2, "is not a saved Wavelith state" },
        { "unknown output format", { in, folder.getChildFile ("out.mp3").getFullPathName() }, 4, "use a .wav or .aiff" },
        { "unwritable output", { in, folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }, 4, "cannot write" },
    };

    for (const auto& c : cases)
    {
        const auto filesBefore = countFiles();
        const auto result = runTool (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.name << ": " << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << c.name << ": " << result.output;
        EXPECT_EQ (countFiles(), filesBefore) << c.name << ": nothing written";
        EXPECT_EQ (countHiddenFiles(), 0) << c.name << ": no partial file left";
    }
}
