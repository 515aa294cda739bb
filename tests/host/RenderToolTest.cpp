// wavelith-render as a user runs it: the real executable, real files.

#include "JuceCompat.h"
#include "support/ChildOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace
{
// A run that never started keeps exitCode at -1, a value none of the tests expect, so a tool that
// cannot be launched fails the exit-code check instead of passing as a refusal.
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

/** Runs the renderer; one still running after `timeoutSeconds` (hung) is killed and fails.
    `inputReader` "framework" has it read its input as the Windows build does. */
RunResult runTool (const juce::StringArray& arguments, int timeoutSeconds = 60, const char* inputReader = "libsndfile")
{
#if JUCE_WINDOWS
    // No timeout(1) here, and the framework's readers are the only ones this build has.
    juce::ignoreUnused (inputReader);
    // Here the time limit acts through readWholeOutput alone; no outer process enforces it.
    juce::StringArray command { WAVELITH_RENDER_TOOL, "--no-progress" };
#else
    // KILL cannot be caught or ignored, so a tool stuck in a loop or in its own signal handling
    // still ends. env sets the variable for this one child, so the test process and later runs
    // keep their environment.
    juce::StringArray command { "timeout", "-s", "KILL", juce::String (timeoutSeconds),
                                "env", juce::String ("WAVELITH_INPUT_READER=") + inputReader, WAVELITH_RENDER_TOOL, "--no-progress" };
#endif
    // The caller's arguments come after --no-progress, so a test passes just the files and options
    // it is about.
    command.addArray (arguments);

    juce::ChildProcess process;
    RunResult result;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    // The output is drained before the exit code is asked for: a child that filled the pipe with
    // nobody reading would block and never exit. Seconds become milliseconds, so the default 60 is
    // passed as 60000.
    result.output = wavelith::test::readWholeOutput (process, 1000 * timeoutSeconds);
    result.exitCode = (int) process.getExitCode();
    return result;
}

// googletest builds a new fixture for each test, so each one gets its own folder and may reuse
// names such as in.wav. Inputs and outputs both live there, which lets the counters below notice a
// stray file.
class RenderTool : public testing::Test
{
protected:
    // TemporaryFile only picks an unused name, and the fixture makes a directory of that name. It
    // must stay declared before `folder`, which is initialised from it.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    // A fatal failure in SetUp makes googletest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** A sine per channel, as WAV (32-bit) or, for a name ending in .aiff, as AIFF (16-bit). */
    juce::File writeWav (const juce::String& name, int numChannels, int length, double sampleRate = 48000.0)
    {
        // JUCE opens an output stream at the end of an existing file rather than emptying it, so a
        // name should be written once per test.
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> signal (numChannels, length);

        // Channel c runs at c + 1 times the base frequency, 0.01 radians per sample for channel 0
        // and 0.02 for channel 1, so swapped or merged channels show up in a comparison. Each sine
        // starts at zero and peaks at 0.5.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
                signal.setSample (c, i, (float) (0.5 * std::sin (0.01 * i * (c + 1))));

        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        const auto isAiff = file.hasFileExtension ("aiff");
        // Both branches need one common type, hence the cast to the base class; `wav` then
        // converts to the same reference.
        auto& format = isAiff ? static_cast<juce::AudioFormat&> (aiff) : wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        auto writer = wavelith::compat::createWriter (format, stream, sampleRate, numChannels, isAiff ? 16 : 32);
        EXPECT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (signal, 0, length);
        // The writer and stream are locals, so they are gone by the time the caller has the file,
        // and the header is finished before anything reads it.
        return file;
    }

    /** A copy of a WAV or AIFF file with one more chunk straight after the file header. */
    juce::File withChunk (const juce::File& source, const juce::String& name, const char* id, juce::uint32 claimedSize,
                          std::initializer_list<juce::uint8> payload)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (source.loadFileAsData (bytes));
        // AIFF files begin with FORM and store sizes big-endian, RIFF files little-endian. The
        // first four bytes decide how the inserted size is written.
        const auto bigEndian = juce::String (static_cast<const char*> (bytes.getData()), 4) == "FORM";

        // The claimed size is written as given and is not checked against the payload, so a test
        // can make the two disagree. No pad byte is added: a payload of odd length would push the
        // chunks after it off their even offsets.
        juce::MemoryOutputStream chunk;
        chunk.write (id, 4);
        bigEndian ? chunk.writeIntBigEndian ((int) claimedSize) : chunk.writeInt ((int) claimedSize);

        for (auto b : payload)
            chunk.writeByte ((char) b);

        // Offset 12 is just past the outer ID, the outer size and the form type, four bytes each,
        // so the new chunk comes before the ones a reader needs.
        bytes.insert (chunk.getData(), chunk.getDataSize(), 12);
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    // A file that cannot be opened gives a buffer of 0 channels and 0 samples. Callers therefore
    // assert the length before they index into it.
    static juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> buffer;

        if (reader != nullptr)
        {
            // The buffer takes its shape from the file, so the tests see the channel count and
            // length that were really written.
            buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        }

        return buffer;
    }

    // Counts direct children, directories included, but not what lies inside subfolders. Hidden
    // files are left out because the next method counts them separately.
    int countFiles() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") ; }
    // The renderer's partial files have names that start with a dot, as the interruption test's
    // search pattern shows, so one left behind is found here and not by countFiles().
    int countHiddenFiles() const { return folder.findChildFiles (juce::File::findFiles, false, ".*").size(); }
};
} // namespace

TEST_F (RenderTool, RendersAFileWithTheSameLengthAndReportsLatencyAndMeters)
{
    const auto input = writeWav ("in.wav", 2, 10000);
    const auto output = folder.getChildFile ("out.wav");

    // 10000 samples in blocks of 300 make 33 full blocks and a last one of 100, so the short final
    // block is exercised too.
    const auto result = runTool ({ input.getFullPathName(), output.getFullPathName(), "--block", "300" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Latency")) << result.output;
    EXPECT_TRUE (result.output.contains ("Gain")) << result.output;

    const auto in = readWav (input);
    const auto out = readWav (output);
    ASSERT_EQ (out.getNumChannels(), 2);
    // Length alone would not reveal a shift. The loop below compares equal indices, so latency
    // left in the output would fail it as well.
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

    // Only the channel-0 gain is set, and the loop below expects channel 1 to be halved as well.
    // The state is saved by the same run, so it holds these settings.
    auto result = runTool ({ input.getFullPathName(), folder.getChildFile ("first.wav").getFullPathName(),
                             "--set", "Output-Gain_ch0=-6.02dB", "--set", "Mid-Side=off", "--save-state", state.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    ASSERT_TRUE (state.existsAsFile());

    // This run gets no --set, so whatever differs from the defaults must come from the state file.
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
            // Both output channels are compared with input channel 0, the only one a mono file
            // has. The tolerance covers -6.02 dB being about 0.50003 rather than exactly one half.
            ASSERT_NEAR (first.getSample (c, i), 0.5f * in.getSample (0, i), 1.0e-3) << "channel " << c << " sample " << i;
            ASSERT_EQ (second.getSample (c, i), first.getSample (c, i)) << "the saved state renders the same";
        }
}

TEST_F (RenderTool, ErrorsAreClearAndLeaveNoOutputBehind)
{
    const auto input = writeWav ("in.wav", 2, 1000);
    const auto threeChannels = writeWav ("three.wav", 3, 1000);
    // The name says WAV and the content does not, so the refusal has to come from looking at the
    // bytes.
    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("these are not samples");
    const auto notState = folder.getChildFile ("bad.state");
    // JUCE's binary form of an XML state begins with these four characters, so a check of the
    // start alone would take this file for a state.
    notState.replaceWithText ("VC2! but nothing else");
    const auto output = folder.getChildFile ("out.wav").getFullPathName();
    const auto in = input.getFullPathName();
    const auto hugeState = folder.getChildFile ("huge.state");
    // resize_file changes only a file that exists, so an empty one is created first.
    ASSERT_TRUE (hugeState.create());
    std::filesystem::resize_file (hugeState.getFullPathName().toStdString(), (std::uintmax_t) 1 << 30); // sparse: reading it would take seconds

    // The exit code tells which side failed: in this table 2 is the command line or a state, 3 the
    // input and 4 the output. `message` is a fragment the output must contain, matched with its
    // case.
    struct Case { const char* name; juce::StringArray arguments; int exitCode; const char* message; };
    // Each row breaks one thing and keeps the rest valid; the parameter rows, for example, use a
    // good input and a writable output. That way the message can be tied to the fault under test.
    const Case cases[] = {
        { "missing input", { folder.getChildFile ("nope.wav").getFullPathName(), output }, 3, "no such file" },
        { "directory as input", { folder.getFullPathName(), output }, 3, "it is a directory" },
        { "not audio", { notAudio.getFullPathName(), output }, 3, "not a WAV, AIFF, FLAC or Ogg file" },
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
        { "state of 1 GB", { in, output, "--state", hugeState.getFullPathName() }, 2, "is too large to be a saved Wavelith state" },
        { "unknown output format", { in, folder.getChildFile ("out.mp3").getFullPathName() }, 4, "use a .wav or .aiff" },
        { "unwritable output", { in, folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }, 4, "cannot write" },
    };

    for (const auto& c : cases)
    {
        // Counted anew for each case, so a file one case leaves behind fails that case and not the
        // ones after it. The EXPECT checks let the remaining rows run.
        const auto filesBefore = countFiles();
        const auto result = runTool (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.name << ": " << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << c.name << ": " << result.output;
        EXPECT_EQ (countFiles(), filesBefore) << c.name << ": nothing written";
        EXPECT_EQ (countHiddenFiles(), 0) << c.name << ": no partial file left";
    }
}

namespace
{
// Files put together chunk by chunk, as hostile ones are: sizes may claim anything.
std::string littleEndian (juce::uint64 value, int bytes)
{
    // Writes the low `bytes` bytes, lowest first, and drops higher ones: 48000 is 0xBB80, so four
    // bytes come out as 80 BB 00 00. The check on i matters because shifting a 64-bit value by 64
    // or more is undefined.
    std::string out;

    for (int i = 0; i < bytes; ++i)
        out += (char) (i < 8 ? (value >> (8 * i)) & 0xff : 0); // zeros past the 64 bits

    return out;
}

// With the default of -1 the chunk states its true size; any other value is written whatever the
// payload holds. The parameter is 64 bits wide so that 0xffffffff stays positive and is not taken
// for the default.
std::string chunk (const char* id, const std::string& payload, juce::int64 claimedSize = -1)
{
    const auto size = claimedSize >= 0 ? (juce::uint64) claimedSize : (juce::uint64) payload.size();
    // The pad byte follows the real payload, not the claimed size: the 13 characters of
    // "<a><?p?>t</a>" get one zero after them, which the size does not count. `id` must have at
    // least four characters, hence the space in "fmt ". A payload given as a literal ends at its
    // first zero byte.
    return std::string (id, 4) + littleEndian (size, 4) + payload + ((payload.size() & 1) != 0 ? std::string (1, '\0') : std::string());
}

// Tag 1 is integer PCM and 3 is IEEE float. The fields add up to the 16 bytes of the basic WAV
// format chunk.
std::string fmtChunk (int tag, int channels, int bits)
{
    // The frame size has a 16-bit field, so it wraps as it would in a file: 65535 channels of 16
    // bits make 131070 bytes, stored as 65534. Stereo 16-bit gives 4, and with it a byte rate of
    // 192000.
    const auto frameBytes = (juce::uint64) (channels * bits / 8) & 0xffff;
    return chunk ("fmt ", littleEndian ((juce::uint64) tag, 2) + littleEndian ((juce::uint64) channels, 2) + littleEndian (48000, 4)
                              + littleEndian ((48000 * frameBytes) & 0xffffffff, 4) + littleEndian (frameBytes, 2) + littleEndian ((juce::uint64) bits, 2));
}

// The extra 4 counts the word WAVE, which the outer size includes. This size matches the bytes
// really present, even where a chunk inside lies about its own.
std::string riff (const std::string& chunks) { return "RIFF" + littleEndian (chunks.size() + 4, 4) + "WAVE" + chunks; }

// RF64 is WAV with 64-bit sizes. The 32-bit fields hold 0xffffffff as a marker, and the real
// length of the audio is taken from the ds64 chunk.
std::string rf64 (juce::uint64 audioBytes, const std::string& chunks)
{
    // The ds64 payload is 28 bytes: the 8-byte file size, left at zero, the 8-byte audio size,
    // then 12 zero bytes for the sample count and an empty table.
    return "RF64" + littleEndian (0xffffffff, 4) + "WAVE" + chunk ("ds64", littleEndian (0, 8) + littleEndian (audioBytes, 8) + littleEndian (0, 12)) + chunks;
}

// 160 stereo frames of 16-bit samples.
const std::string samples = [] { std::string s; for (int i = 0; i < 320; ++i) s += littleEndian (1000, 2); return s; }();
// Four bytes per frame, the divisor behind the frame counts expected below: the 640 bytes of
// `samples` are 160 frames.
const std::string stereo16 = fmtChunk (1, 2, 16);
} // namespace

TEST_F (RenderTool, HostileFilesAreRefusedOrReadForWhatTheyHold)
{
    // 40 values of 8 bytes make 20 stereo frames. memcpy takes the bit pattern of the double,
    // which a cast to an integer would replace by its rounded value.
    const auto doubles = [] { std::string s; for (int i = 0; i < 40; ++i) { double v = 0.25; juce::uint64 bits; std::memcpy (&bits, &v, 8); s += littleEndian (bits, 8); } return s; }();
    std::string deepNesting, aiffWithMarkers;
    juce::MemoryBlock aiff;
    // The chunk is honest about its two bytes, but read as a big-endian count they announce 65535
    // markers.
    ASSERT_TRUE (withChunk (writeWav ("in.aiff", 2, 1000), "markers.aiff", "MARK", 2, { 0xff, 0xff }).loadFileAsData (aiff));
    // Assigned with an explicit length, because the file contains zero bytes that would end a C
    // string early.
    aiffWithMarkers.assign (static_cast<const char*> (aiff.getData()), aiff.getSize());

    for (int i = 0; i < 200000; ++i)
        deepNesting += "<a>";

    // `frames` is the expected length of a successful render and is not looked at for a refused
    // file, where it is 0.
    struct Case { const char* name; std::string bytes; juce::StringArray options; int exitCode; const char* message; int frames; };
    // Promised frames are the claimed bytes divided by 4 and rounded down: 0xffffffff gives
    // 1073741823, 0x7ffffff0 gives 536870908, and 48000 * 4 * 6 gives 288000. With a cue chunk
    // after the audio, its 12 bytes count as held data too, so 640 + 12 = 652 bytes make 163
    // frames instead of 160.
    const Case cases[] = {
        // The metadata the framework's XML parser hung on, overflowed its stack with or read past: never parsed.
        { "XML processing instruction", riff (stereo16 + chunk ("iXML", "<a><?p?>t</a>") + chunk ("data", samples)), {}, 0, "Rendered", 160 },
        { "XML nested 200000 deep", riff (stereo16 + chunk ("aXML", deepNesting) + chunk ("data", samples)), {}, 0, "Rendered", 160 },
        { "XML in invalid UTF-8", riff (stereo16 + chunk ("iXML", "<a b=\"\xf0\x9f\">\xf0") + chunk ("data", samples)), {}, 0, "Rendered", 160 },
        { "cue chunk of 2 GB", riff (chunk ("cue ", littleEndian (1, 4), 0x7ffffff0) + stereo16 + chunk ("data", samples)), {}, 3, "runs past its end", 0 },
        // Audio chunks claiming more than there is: refused with both counts, or cut to what is there.
        { "data of 4 GB", riff (stereo16 + chunk ("data", samples, 0xffffffff)), {}, 3, "promises 1073741823 frames, the file holds 160", 0 },
        { "data of 2 GB, then a cue chunk", riff (stereo16 + chunk ("data", samples, 0x7ffffff0) + chunk ("cue ", littleEndian (0, 4))), {}, 3, "promises 536870908 frames, the file holds 163", 0 },
        { "RF64 of 1 TB", rf64 (1ull << 40, stereo16 + chunk ("data", samples, 0xffffffff)), {}, 3, "promises 274877906944 frames, the file holds 160", 0 },
        { "RF64 that fits", rf64 (samples.size(), stereo16 + chunk ("data", samples, 0xffffffff)), {}, 0, "Rendered", 160 },
        { "RF64 whose LIST claims 2 GB", rf64 (samples.size(), stereo16 + chunk ("LIST", "INFO", 0x7fffffff) + chunk ("data", samples, 0xffffffff)), {}, 3, "runs past its end", 0 },
        { "6 s promised, 160 frames held", riff (stereo16 + chunk ("data", samples, 48000 * 4 * 6)), {}, 3, "promises 288000 frames, the file holds 160", 0 },
        { "allowed to be cut short", riff (stereo16 + chunk ("data", samples, 48000 * 4 * 6)), { "--allow-truncated" }, 0, "warning: ", 160 },
        { "only a header", riff (stereo16 + chunk ("data", "", 48000 * 4 * 6)), { "--allow-truncated" }, 3, "promises 288000 frames, the file holds 0", 0 },
        // Headers the framework's readers misread.
        { "data before fmt", riff (chunk ("data", samples) + stereo16), {}, 3, "no 'data' chunk", 0 },
        { "no data", riff (stereo16), {}, 3, "no 'data' chunk", 0 },
        { "65535 channels", riff (fmtChunk (1, 65535, 16) + chunk ("data", samples)), {}, 3, "65535 channels", 0 },
        { "16-bit float", riff (fmtChunk (3, 2, 16) + chunk ("data", samples)), {}, 3, "16-bit float samples are not supported", 0 },
        { "64-bit float", riff (fmtChunk (3, 2, 64) + chunk ("data", doubles)), {}, 0, "Rendered", 20 },
        // 65535 markers in a two-byte chunk kept the framework's AIFF reader busy for hours.
        { "AIFF markers beyond their chunk", aiffWithMarkers, {}, 0, "Rendered", 1000 },
    };

    // Both readers: Linux's libsndfile and the framework's, which the Windows build reads with.
#if JUCE_WINDOWS
    const char* const readers[] = { "framework" };
#else
    const char* const readers[] = { "libsndfile", "framework" };
#endif

    // Each file goes through each reader, so the two have to agree on what is accepted and on the
    // wording of a refusal. The one exception is picked out by the case's name, which must be
    // changed in both places.
    for (const auto* reader : readers)
        for (const auto& c : cases)
        {
            // The framework's WAV reader has no 64-bit floats: refused there, named.
            const auto unread = std::strcmp (reader, "framework") == 0 && std::strcmp (c.name, "64-bit float") == 0;
            const auto exitCode = unread ? 3 : c.exitCode;
            const auto name = juce::String (c.name) + " (" + reader + ")";
            // Spaces, commas and apostrophes become hyphens one for one, and the reader's name
            // keeps the two runs apart: "RF64 that fits" becomes RF64-that-fits-framework. The
            // checks after the loop open files by these names, so renaming a case breaks them.
            const auto stem = juce::String (c.name).replaceCharacters (" ,'", "---") + "-" + reader;
            // The AIFF case is stored as .wav too, so the reader has to recognise it by its
            // content.
            const auto input = folder.getChildFile (stem + ".wav");
            ASSERT_TRUE (input.replaceWithData (c.bytes.data(), c.bytes.size()));
            const auto output = folder.getChildFile (stem + "-out.wav");

            auto arguments = c.options;
            // The case's options go in front of the two paths, on a copy, since the table is
            // const.
            arguments.addArray ({ input.getFullPathName(), output.getFullPathName() });
            // Ten seconds instead of the default sixty: these files are tiny, and a reader that
            // hangs on one should fail soon.
            const auto result = runTool (arguments, 10, reader);
            EXPECT_EQ (result.exitCode, exitCode) << name << ": " << result.output;
            EXPECT_TRUE (result.output.containsIgnoreCase (unread ? "64-bit float samples are not read on Windows" : c.message)) << name << ": " << result.output;
            // Checked in both directions: a refusal leaves no output, and a success must have
            // written one.
            EXPECT_EQ (output.existsAsFile(), exitCode == 0) << name;
            EXPECT_EQ (countHiddenFiles(), 0) << name << ": no partial file left";

            if (exitCode == 0)
            {
                // With --allow-truncated the header still promises 288000 frames, and the render
                // must stop at the 160 that exist.
                EXPECT_EQ (readWav (output).getNumSamples(), c.frames) << name << ": never padded with silence";
            }
        }

#if ! JUCE_WINDOWS
    // A 64-bit float file is read as floats, not as noise.
    const auto floats = readWav (folder.getChildFile ("64-bit-float-libsndfile-out.wav"));
    // Must be fatal: the next line reads frame 19 of the second channel, the last sample in the
    // file, which exists only if there are 20 frames.
    ASSERT_EQ (floats.getNumSamples(), 20);
    EXPECT_NEAR (floats.getSample (1, 19), 0.25f, 1.0e-5f);

    // The same samples, whichever reader read them.
    const auto viaFramework = readWav (folder.getChildFile ("RF64-that-fits-framework-out.wav"));
    const auto viaLibsndfile = readWav (folder.getChildFile ("RF64-that-fits-libsndfile-out.wav"));
    // The loop indexes both buffers by the length of the first, so unequal lengths have to stop
    // the test here. Samples are then compared exactly, without a tolerance.
    ASSERT_EQ (viaFramework.getNumSamples(), viaLibsndfile.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < viaFramework.getNumSamples(); ++i)
            ASSERT_EQ (viaFramework.getSample (c, i), viaLibsndfile.getSample (c, i)) << "channel " << c << " sample " << i;
#endif
}

TEST_F (RenderTool, LinearPhaseRenderStartsAsAHostThatHasHeardSilenceBefore)
{
    // A signal at full swing from its first sample: the start a converter that hears no silence
    // before it gets wrong (by up to -24 dBFS in the first ~120 samples).
    constexpr int length = 6000, silence = 4800;
    // Writes the same signal after a chosen number of silent samples, so two files differ in
    // nothing but what comes before it.
    const auto write = [this] (const juce::String& name, int leadingSilence)
    {
        const auto file = folder.getChildFile (name);
        // AudioBuffer does not zero its memory, so without clear() the leading part would hold
        // arbitrary values instead of silence.
        juce::AudioBuffer<float> signal (2, leadingSilence + length);
        signal.clear();

        // A cosine starts at its peak, 0.6 on the first sample. The sine of writeWav() starts at
        // zero and would hardly show a bad start.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                signal.setSample (c, leadingSilence + i, (float) (0.6 * std::cos (0.05 * i * (c + 1))));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        auto writer = wavelith::compat::createWriter (wav, stream, 48000.0, 2, 32);
        EXPECT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
        return file;
    };

    write ("plain.wav", 0);
    // 4800 is 16 blocks of 300, so the signal begins on a block boundary in both files and the
    // runs differ only in the silence heard first.
    write ("padded.wav", silence);

    for (const auto* factor : { "2x", "8x", "32x" })
    {
        for (const auto* name : { "plain", "padded" })
        {
            // The output names do not contain the factor, so each factor overwrites the files of
            // the one before. The comparison therefore has to stay inside the outer loop.
            const auto input = folder.getChildFile (juce::String (name) + ".wav");
            const auto result = runTool ({ input.getFullPathName(), folder.getChildFile (juce::String (name) + "-out.wav").getFullPathName(),
                                           "--set", juce::String ("Oversampling=") + factor, "--set", "Linear-Phase-Oversampling=on",
                                           "--block", "300" });
            ASSERT_EQ (result.exitCode, 0) << result.output;
        }

        const auto fromPlain = readWav (folder.getChildFile ("plain-out.wav"));
        const auto fromPadded = readWav (folder.getChildFile ("padded-out.wav"));
        ASSERT_EQ (fromPlain.getNumSamples(), length);
        // The padded render keeps its silence, so sample i of the plain one is compared with
        // sample 4800 + i of this one.
        ASSERT_EQ (fromPadded.getNumSamples(), silence + length);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (fromPlain.getSample (c, i), fromPadded.getSample (c, silence + i), 1.0e-6)
                    << factor << ", channel " << c << ", sample " << i;
    }
}

TEST_F (RenderTool, RemoveDcAndLinkedPairsFromTheCommandLine)
{
    const auto input = writeWav ("in.wav", 2, 48000);
    // Returns the mean of channel 0 over the second half, which gives the DC filter half a second
    // to settle first. Those 24000 samples span about 38 periods, so the incomplete one hardly
    // moves the mean. An unreadable file gives 0/0, which is NaN and fails both comparisons below.
    const auto dcOfLastHalf = [this] (const juce::String& name)
    {
        const auto audio = readWav (folder.getChildFile (name));
        double sum = 0.0;

        for (int i = audio.getNumSamples() / 2; i < audio.getNumSamples(); ++i)
            sum += audio.getSample (0, i);

        return sum / (audio.getNumSamples() / 2);
    };

    // The rectifier's preset switches Remove DC on; --remove-dc comes after it.
    for (const auto* state : { "on", "off" })
    {
        // The state doubles as the file name, giving on.wav and off.wav for the two measurements.
        const auto result = runTool ({ input.getFullPathName(), folder.getChildFile (juce::String (state) + ".wav").getFullPathName(),
                                       "--preset", "Half-Wave Rectifier", "--remove-dc", state });
        ASSERT_EQ (result.exitCode, 0) << result.output;
    }

    EXPECT_LT (std::abs (dcOfLastHalf ("on.wav")), 0.01);
    // A half-wave rectified sine of amplitude 0.5 averages 0.5 / pi, about 0.16, so the offset is
    // plain when it is not removed. This also shows that the option overrides the preset.
    EXPECT_GT (dcOfLastHalf ("off.wav"), 0.1);

    // A channel-1 value of a linked pair is not heard: the warning names the link switch.
    const struct { const char* setting; const char* link; } linked[] = {
        { "Wet_ch1=50", "Wet_is_linked" }, { "Symmetry_ch1=off", "Symmetry_is_linked" }, { "Y_k3_ch1=0.5", "linked_k3" } };

    // Each setting is run twice, with its link as it is by default and then switched off. The
    // second run shows that the warning depends on the link and not on the setting itself.
    for (const auto& c : linked)
    {
        auto result = runTool ({ input.getFullPathName(), folder.getChildFile ("linked.wav").getFullPathName(), "--set", c.setting });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains (juce::String ("is not heard while ") + c.link + " is on")) << result.output;

        result = runTool ({ input.getFullPathName(), folder.getChildFile ("unlinked.wav").getFullPathName(), "--set", c.setting,
                            "--set", juce::String (c.link) + "=off" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_FALSE (result.output.contains ("warning")) << result.output;
    }
}

// Links, the system's error texts, sox, POSIX signals and a user folder moved through
// XDG_DATA_HOME (which Windows does not read) are Linux's; the windows stage of scripts/test.sh
// saves and loads a user preset by name in %APPDATA% instead.
#if ! JUCE_WINDOWS
TEST_F (RenderTool, OutputPathsAreWrittenWhereTheyLeadOrRefusedWithTheSystemsReason)
{
    const auto input = writeWav ("in.wav", 2, 2000);
    const auto in = input.getFullPathName();
    const auto inputBytes = input.loadFileAsString();
    // A directory with an audio extension, so the refusal comes from what it is and not from its
    // name.
    const auto directory = folder.getChildFile ("taken.wav");
    ASSERT_TRUE (directory.createDirectory());
    const auto target = folder.getChildFile ("target.wav");
    const auto link = folder.getChildFile ("link.wav");
    // Plain text, so reading 2000 samples from this file later proves that the render replaced it.
    ASSERT_TRUE (target.replaceWithText ("the old take"));
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    const auto linkToInput = folder.getChildFile ("again.wav");
    ASSERT_TRUE (input.createSymbolicLink (linkToInput, true));

    // `message` is a juce::String here because one of the expected texts is put together from a
    // path.
    struct Case { const char* name; juce::StringArray arguments; int exitCode; juce::String message; };
    // Rows with exit code 4 for a state also name a good audio output, and the file count below
    // expects that out.wav not to remain either. "x.state" below the input treats a file as a
    // folder, which the system reports as "Not a directory".
    const Case cases[] = {
        { "a directory", { in, directory.getFullPathName() }, 4, "is a directory" },
        { "a missing folder", { in, folder.getChildFile ("no/such/out.wav").getFullPathName() }, 4, "No such file or directory" },
        { "a link to the input", { in, linkToInput.getFullPathName() }, 2, "would overwrite the input" },
        { "a link", { in, link.getFullPathName() }, 0, "Rendered" },
        { "a state into a directory", { in, folder.getChildFile ("out.wav").getFullPathName(), "--save-state", directory.getFullPathName() },
          4, "cannot write the state " + directory.getFullPathName() + ": it is a directory" },
        { "a state under a file", { in, folder.getChildFile ("out.wav").getFullPathName(), "--save-state", in + "/x.state" }, 4, "Not a directory" },
        // A command-line error is one line and a pointer to --help, not the whole usage text.
        { "an unknown option", { in, "out.wav", "--louder" }, 2, "unknown option --louder\nsee --help" },
        { "a bad switch", { in, "out.wav", "--remove-dc", "maybe" }, 2, "--remove-dc takes on or off" },
    };

    for (const auto& c : cases)
    {
        // This holds for the successful row too: the link and its target both exist beforehand, so
        // writing through the link adds nothing.
        const auto filesBefore = countFiles();
        const auto result = runTool (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.name << ": " << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << c.name << ": " << result.output;
        EXPECT_FALSE (result.output.contains ("Usage:")) << c.name;
        EXPECT_EQ (countFiles(), filesBefore) << c.name << ": nothing added or deleted";
        EXPECT_EQ (countHiddenFiles(), 0) << c.name << ": no partial file left";
    }

    EXPECT_TRUE (directory.isDirectory());
    EXPECT_EQ (input.loadFileAsString(), inputBytes);
    EXPECT_TRUE (linkToInput.isSymbolicLink());

    // The link stays a link, and what it points to is the rendered file.
    EXPECT_TRUE (link.isSymbolicLink());
    // Read through the target's own path, which shows that the audio landed there.
    EXPECT_EQ (readWav (target).getNumSamples(), 2000);

    // wavelith-inspect takes --help as a request, not as a bundle's path.
    juce::ChildProcess inspect;
    ASSERT_TRUE (inspect.start (juce::StringArray { WAVELITH_INSPECT_TOOL, "--help" }));
    EXPECT_TRUE (wavelith::test::readWholeOutput (inspect).startsWith ("Usage: wavelith-inspect"));
    EXPECT_EQ (inspect.getExitCode(), 0u);
}

TEST_F (RenderTool, ClippingIsCountedAndFloatFilesCarryTheHeaderReadersExpect)
{
    const auto input = writeWav ("in.wav", 2, 4800);

    // 0.5 at +12 dB: about two thirds of a sine's samples pass full scale.
    auto result = runTool ({ input.getFullPathName(), folder.getChildFile ("loud.wav").getFullPathName(), "--bits", "24",
                             "--set", "Input-Gain_ch0=12dB" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // 3.9810717 is 10^(12/20), the factor for +12 dB. The peak comes from the samples in the file,
    // close to 0.5, so the text is about 5.98 dBFS. Both channels have the same amplitude and
    // share it.
    const auto peakDb = juce::String (juce::Decibels::gainToDecibels (3.9810717f * readWav (input).getMagnitude (0, 0, 4800)), 2);
    EXPECT_TRUE (result.output.contains ("Peak      channel 0: " + peakDb + " dBFS, channel 1: " + peakDb + " dBFS")) << result.output;
    EXPECT_TRUE (result.output.contains ("Clipped   channel 0: ")) << result.output;
    EXPECT_TRUE (result.output.contains ("warning: ")) << result.output;
    EXPECT_TRUE (result.output.contains ("clipped at 0 dBFS")) << result.output;

    const auto loud = readWav (folder.getChildFile ("loud.wav"));
    int atFullScale = 0;

    // The largest positive 24-bit sample reads back as 8388607 / 8388608, just under 1, so a
    // comparison with 1.0 would miss the positive side. The count is then looked for in the tool's
    // own report.
    for (int i = 0; i < loud.getNumSamples(); ++i)
        atFullScale += std::abs (loud.getSample (0, i)) >= 0.99999f ? 1 : 0;

    EXPECT_TRUE (result.output.contains ("channel 0: " + juce::String (atFullScale) + " samples")) << atFullScale << "\n" << result.output;

    // Floats keep what is above full scale: no count, no warning. The header is the one readers
    // of non-integer WAV expect (sox warns of a missing part otherwise).
    const auto floats = folder.getChildFile ("float.wav");
    result = runTool ({ input.getFullPathName(), floats.getFullPathName(), "--bits", "32", "--set", "Input-Gain_ch0=12dB" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_FALSE (result.output.contains ("Clipped")) << result.output;
    EXPECT_FALSE (result.output.contains ("warning")) << result.output;
    // 0.5 at +12 dB is about 1.99, so a peak above 1.9 shows that the float file was not limited
    // to full scale.
    EXPECT_GT (readWav (floats).getMagnitude (0, 0, 4800), 1.9f);

    juce::ChildProcess soxi;
    // stderr is captured as well, since sox prints its warnings there and the last check looks for
    // one.
    ASSERT_TRUE (soxi.start (juce::StringArray { "sox", "--i", floats.getFullPathName() },
                             juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto info = wavelith::test::readWholeOutput (soxi);
    EXPECT_TRUE (info.contains ("32-bit Floating Point PCM")) << info;
    EXPECT_TRUE (info.contains ("4800 samples")) << info;
    EXPECT_FALSE (info.containsIgnoreCase ("warn")) << info;
}

TEST_F (RenderTool, AnInterruptedRenderLeavesNoFileAndTheOldOutputAsItWas)
{
    // Slow enough (linear-phase 32x in blocks of 4: about a second here) that the signal always
    // comes mid-render.
    const auto input = writeWav ("long.wav", 2, 48000 * 20);
    const auto output = folder.getChildFile ("out.wav");

    // Both signals must lead to the same orderly stop. The old output is written again for each
    // pass.
    for (const auto signal : { SIGINT, SIGTERM })
    {
        ASSERT_TRUE (output.replaceWithText ("the previous render"));
        const auto stderrFile = folder.getChildFile ("stderr.txt");
        // Kept in named strings because argv holds pointers into them; temporaries would be gone
        // before the spawn.
        const auto inputPath = input.getFullPathName().toStdString(), outputPath = output.getFullPathName().toStdString();
        // Started directly instead of through runTool(), where the process ID would be that of
        // timeout and the signal would not go straight to the renderer. The list must end with a
        // null pointer.
        const char* const argv[] = { WAVELITH_RENDER_TOOL, "--no-progress", "--set", "Oversampling=32x", "--set", "Linear-Phase-Oversampling=on",
                                     "--block", "4", inputPath.c_str(), outputPath.c_str(), nullptr };
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        // Output goes to /dev/null and to a file rather than to pipes, so the tool cannot block
        // while the test is busy watching the folder.
        posix_spawn_file_actions_addopen (&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&files, 2, stderrFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        // posix_spawn returns an error number instead of setting errno, so 0 means success. The
        // cast only fits its parameter type; the strings are not modified.
        const auto spawned = posix_spawn (&pid, WAVELITH_RENDER_TOOL, &files, nullptr, const_cast<char* const*> (argv), environ);
        posix_spawn_file_actions_destroy (&files);
        ASSERT_EQ (spawned, 0);

        // Once the partial file has grown, the render is under way.
        const auto started = juce::Time::getMillisecondCounter();
        juce::Array<juce::File> partial;

        // The counter is an unsigned 32-bit value, so the difference stays right even if it wraps
        // during the wait.
        while (juce::Time::getMillisecondCounter() - started < 30000)
        {
            // The render goes into a hidden file next to the output, named after it with a varying
            // ending, hence the wildcard. More than 100000 bytes means that audio has been written
            // and not just a header.
            partial = folder.findChildFiles (juce::File::findFiles, false, ".out.wav.partial-*");

            if (! partial.isEmpty() && partial[0].getSize() > 100000)
                break;

            juce::Thread::sleep (5);
        }

        ASSERT_FALSE (partial.isEmpty()) << "the render never started";
        ::kill (pid, signal);
        int status = 0;
        // Waiting for the exit comes before the checks on files: until the process is gone it may
        // still be removing its partial file.
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        ASSERT_TRUE (WIFEXITED (status)) << "killed by the signal instead of stopping";
        // The shell's convention for a stop by signal: 130 for SIGINT, 143 for SIGTERM. The tool
        // has to return it itself, because dying from the signal fails the check above.
        EXPECT_EQ (WEXITSTATUS (status), 128 + signal);
        EXPECT_TRUE (stderrFile.loadFileAsString().contains ("interrupted")) << stderrFile.loadFileAsString();
        EXPECT_EQ (countHiddenFiles(), 0) << "the partial file is removed";
        EXPECT_EQ (output.loadFileAsString(), "the previous render");
        stderrFile.deleteFile();
    }
}

TEST_F (RenderTool, PresetsLoadByNameOrFileBeforeTheSettingsAndSaveAsFiles)
{
    // The user's presets are looked up where the platform keeps them: here, our folder.
    const auto dataHome = folder.getChildFile ("data");
    // The folder below Presets serves as the category, so this preset is listed as Edge in Live.
    const auto userPreset = dataHome.getChildFile ("Wavelith/Presets/Live/Edge.wavelith-preset");
    ASSERT_TRUE (userPreset.getParentDirectory().createDirectory());
    ASSERT_TRUE (userPreset.replaceWithText ("<WAVELITH-PRESET version=\"1\"><PARAM id=\"Input-Gain_ch0\" value=\"9\"/></WAVELITH-PRESET>"));
    ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    // The child inherits XDG_DATA_HOME from this process. In the listing, tabs separate name and
    // category, and a user preset's file path follows as a third column.
    auto result = runTool ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Init\tBasic\n")) << result.output;
    EXPECT_TRUE (result.output.contains ("Hard Clip\tClipping\n")) << result.output;
    EXPECT_TRUE (result.output.contains ("Edge\tLive\t" + userPreset.getFullPathName())) << result.output;

    // A factory preset by name (any case), then a setting on top; saved as a preset file.
    const auto input = writeWav ("in.wav", 2, 4800);
    // No name is passed for the preset; the saved file is expected to take it from its own file
    // name, without the extension.
    const auto saved = folder.getChildFile ("half-clip.wavelith-preset");
    result = runTool ({ input.getFullPathName(), folder.getChildFile ("by-name.wav").getFullPathName(),
                        "--preset", "hard clip", "--set", "Wet_ch0=50", "--save-preset", saved.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto text = saved.loadFileAsString();
    EXPECT_TRUE (text.contains ("name=\"half-clip\"")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"Wet_ch0\" value=\"50\"/>")) << text;
    // This value was not set on the command line, so it shows that the factory preset's own
    // settings are saved together with the change made on top.
    EXPECT_TRUE (text.contains ("<PARAM id=\"Input-Gain_ch0\" value=\"6\"/>")) << text;
    // Oversampling is expected to stay out of preset files altogether.
    EXPECT_FALSE (text.contains ("\"Oversampling\"")) << text;

    // The file renders exactly what it was saved from; a user preset loads by its name.
    result = runTool ({ input.getFullPathName(), folder.getChildFile ("by-file.wav").getFullPathName(), "--preset", saved.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    result = runTool ({ input.getFullPathName(), folder.getChildFile ("user.wav").getFullPathName(), "--preset", "edge" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto byName = readWav (folder.getChildFile ("by-name.wav"));
    const auto byFile = readWav (folder.getChildFile ("by-file.wav"));
    const auto user = readWav (folder.getChildFile ("user.wav"));
    const auto in = readWav (input);

    for (int i = 0; i < in.getNumSamples(); ++i)
    {
        ASSERT_EQ (byFile.getSample (0, i), byName.getSample (0, i)) << "sample " << i;
        // 2.8183829 is 10^(9/20). The input peaks at 0.5, so the result reaches about 1.41, and
        // the match also shows that the default output format does not clip it.
        ASSERT_NEAR (user.getSample (0, i), 2.8183829f * in.getSample (0, i), 1.0e-3) << "+9 dB through the identity, sample " << i;
    }

    // A user's preset named like a factory one: the bare name is the factory's, with a warning
    // that names the user's as Folder/Name, which loads it.
    const auto twin = dataHome.getChildFile ("Wavelith/Presets/Live/Hard Clip.wavelith-preset");
    // The twin has Edge's content under the factory preset's name, so its render tells which of
    // the two was loaded: it must equal user.wav sample for sample.
    ASSERT_TRUE (userPreset.copyFileTo (twin));
    result = runTool ({ input.getFullPathName(), folder.getChildFile ("factory.wav").getFullPathName(), "--preset", "Hard Clip" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("warning: \"Hard Clip\" is a factory preset and a user preset")) << result.output;
    EXPECT_TRUE (result.output.contains ("Live/Hard Clip")) << result.output;
    // With the folder in front the name is no longer ambiguous, so no warning may appear. Lower
    // case is accepted here too.
    result = runTool ({ input.getFullPathName(), folder.getChildFile ("twin.wav").getFullPathName(), "--preset", "live/hard clip" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_FALSE (result.output.contains ("warning")) << result.output;
    const auto twinRender = readWav (folder.getChildFile ("twin.wav"));

    for (int i = 0; i < in.getNumSamples(); ++i)
        ASSERT_EQ (twinRender.getSample (0, i), user.getSample (0, i)) << "sample " << i;

    // An unknown name lists what comes close; a broken file says why. Neither renders.
    result = runTool ({ input.getFullPathName(), folder.getChildFile ("none.wav").getFullPathName(), "--preset", "Hard Clp" });
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_TRUE (result.output.contains ("no preset called \"Hard Clp\"")) << result.output;
    // One letter is missing from the name, close enough to be offered as a suggestion but not to
    // be loaded.
    EXPECT_TRUE (result.output.contains ("close matches: Hard Clip")) << result.output;

    const auto broken = folder.getChildFile ("broken.wavelith-preset");
    // The file is well-formed, and only the value is unusable. The message has to name the
    // parameter, so that its author can find it.
    ASSERT_TRUE (broken.replaceWithText ("<WAVELITH-PRESET version=\"1\"><PARAM id=\"Wet_ch0\" value=\"nan\"/></WAVELITH-PRESET>"));
    result = runTool ({ input.getFullPathName(), folder.getChildFile ("none.wav").getFullPathName(), "--preset", broken.getFullPathName() });
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_TRUE (result.output.contains ("Wet_ch0")) << result.output;
    // Both failing runs name this output, so one check covers the two.
    EXPECT_FALSE (folder.getChildFile ("none.wav").exists());

    ::unsetenv ("XDG_DATA_HOME");
}
#endif
