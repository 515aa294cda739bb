/*
 * Runs the command line tool: parses the arguments, then writes the demo, lists presets, analyses
 * the curve or renders a file. A render is a FileRender, whose steps run in a fixed order and
 * share its reader, processor, output and meters; the first step that does not return success ends
 * it with that exit code. Audio goes from the reader as floats, through the processor in doubles,
 * and back to floats for the output. The output is committed only after the last sample has been
 * written, and the summary follows that.
 */
#include "render/RenderJob.h"

#include "processor/StateBlock.h"
#include "processor/WavelithAudioProcessor.h"
#include "render/AudioInput.h"
#include "render/AudioOutput.h"
#include "render/CurveAnalysis.h"
#include "render/DemoSignal.h"
#include "render/Interruption.h"
#include "render/PresetOptions.h"
#include "render/ParameterText.h"
#include "processor/StateProperties.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include <unistd.h>

namespace wavelith::render
{
namespace
{

// Follows the processor's gain meters, read once after each block, so the range is that of the
// readings and not of every sample. Readings of -3, -5 and -1 dB give -1 as the last, -5 as the
// lowest and -1 as the highest.
struct MeterRange
{
    float last[2] { 0.0f, 0.0f };
    float lowest[2] { 0.0f, 0.0f };
    float highest[2] { 0.0f, 0.0f };
    // Until the first reading the zeros above mean nothing; taken as one, they would hold the
    // lowest at 0 dB when all the readings are higher.
    bool seen = false;

    void add (const WavelithAudioProcessor& processor) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            last[c] = processor.gainMeterDb[c].load();
            lowest[c] = seen ? juce::jmin (lowest[c], last[c]) : last[c];
            highest[c] = seen ? juce::jmax (highest[c], last[c]) : last[c];
        }

        seen = true;
    }
};

/** Each channel's peak and clipped samples as they go into the output file. */
struct OutputPeaks
{
    float peak[2] { 0.0f, 0.0f };
    juce::int64 clipped[2] { 0, 0 };

    void add (const juce::AudioBuffer<float>& block, int numSamples) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto* samples = block.getReadPointer (c);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto magnitude = std::abs (samples[i]);
                peak[c] = juce::jmax (peak[c], magnitude);
                // A magnitude of exactly 1.0 is full scale and does not count.
                clipped[c] += magnitude > 1.0f ? 1 : 0;
            }
        }
    }
};

// A percentage that rewrites its own line, shown only on a terminal so that a log or a pipe does
// not fill with carriage returns.
class Progress
{
public:
    // The terminal test is on the process's standard error, whichever stream is passed in.
    Progress (bool enabled, std::ostream& streamToUse) : active (enabled && isatty (STDERR_FILENO) != 0), stream (streamToUse) {}

    void update (juce::int64 done, juce::int64 total)
    {
        if (! active || total <= 0)
            return;

        const auto percent = (int) (100 * done / total);

        // This is called once a block, so a long file would otherwise print the same number many
        // times.
        if (percent != lastPercent)
        {
            stream << "\rRendering " << percent << "%" << std::flush;
            lastPercent = percent;
        }
    }

    void finish()
    {
        // Blanks the line, wide enough for "Rendering 100%", and returns to its start so that the
        // next message begins on a clean one.
        if (active && lastPercent >= 0)
            stream << "\r              \r" << std::flush;
    }

private:
    bool active;
    std::ostream& stream;
    int lastPercent = -1;
};

//==============================================================================
/** One render of a file, step by step; each step returns an ExitCode and says why it failed. */
class FileRender
{
public:
    FileRender (const RenderOptions& optionsToUse, std::ostream& errorStream)
        : options (optionsToUse), err (errorStream), output (options.output)
    {
    }

    /** Sets the processor up as the options say, then prints what its curve does to a sine. */
    int analyse (std::ostream& out)
    {
        using Step = int (FileRender::*)();

        // The order decides which setting wins: a preset is applied over the saved state, and the
        // single settings over both. The two saves come after them, so the files they write hold
        // the final settings.
        for (const auto step : { Step (&FileRender::loadState), Step (&FileRender::applyPreset), Step (&FileRender::applyRemoveDc),
                                 Step (&FileRender::applySettings), Step (&FileRender::saveState), Step (&FileRender::savePreset) })
            if (const auto result = (this->*step)(); result != success)
                return result;

        printCurveAnalysis (processor, options.analysisLevelDb, out);
        return success;
    }

    int run (std::ostream& out)
    {
        using Step = int (FileRender::*)();
        // Caught before the first step, so a signal during set-up is remembered and acted on at
        // the first block.
        Interruption::catchSignals();

        // Preparing the processor needs the sample rate of the opened input, and priming needs the
        // latency that preparing finds. The check for an interruption is repeated after the audio
        // loop, because a signal that comes during the last block would otherwise still let the
        // file be committed.
        for (const auto step : { Step (&FileRender::openInput), Step (&FileRender::checkOutput),
                                 Step (&FileRender::loadState), Step (&FileRender::applyPreset),
                                 Step (&FileRender::applyRemoveDc),
                                 Step (&FileRender::applySettings), Step (&FileRender::saveState),
                                 Step (&FileRender::savePreset), Step (&FileRender::prepareProcessor),
                                 Step (&FileRender::openOutput), Step (&FileRender::primeWithSilence),
                                 Step (&FileRender::processFile), Step (&FileRender::stopWhenInterrupted),
                                 Step (&FileRender::finishOutput) })
        {
            if (const auto result = (this->*step)(); result != success)
                return result;
        }

        printSummary (out);
        warnOfClipping();
        return success;
    }

private:
    int fail (int exitCode, const juce::String& message)
    {
        err << "wavelith-render: " << message << '\n';
        return exitCode;
    }

    int openInput()
    {
        const auto inputPath = options.input.getFullPathName();

        if (! options.input.existsAsFile())
            return fail (badInput, "cannot read " + inputPath + (options.input.isDirectory() ? ": it is a directory" : ": no such file"));

        juce::String problem, warning;
        reader = openAudioInput (options.input.createInputStream(), options.allowTruncated, problem, warning);

        if (reader == nullptr)
            return fail (badInput, "cannot read " + inputPath + ": " + problem);

        if (warning.isNotEmpty())
            err << "wavelith-render: warning: " << inputPath << ": " << warning << '\n';

        return success;
    }

    int checkOutput()
    {
        if (! output.isUsable())
            return fail (badOutput, output.getError());

        // Through a link (symbolic or hard) the output could be the input itself.
        std::error_code unknown;
        const auto path = [] (const juce::File& f) { return std::filesystem::u8path (f.getFullPathName().toRawUTF8()); };

        // With an error code passed in, this returns false instead of throwing when the paths
        // cannot be compared, so an output that does not exist yet gets through.
        if (std::filesystem::equivalent (path (options.input), path (output.getTargetFile()), unknown))
            return fail (badCommandLine, "the output would overwrite the input");

        return success;
    }

    int loadState()
    {
        // A default-constructed File stands for an option that was not given, here and in the
        // saving steps.
        if (options.stateFile == juce::File())
            return success;

        juce::MemoryBlock block;

        // Refused before it is read: a saved state is a few KB.
        if (options.stateFile.getSize() > wavelith::maxStateBytes)
            return fail (badCommandLine, options.stateFile.getFullPathName() + " is too large to be a saved Wavelith state");

        if (! options.stateFile.loadFileAsData (block))
            return fail (badCommandLine, "cannot read the state " + options.stateFile.getFullPathName());

        if (! processor.restoreState (block.getData(), (int) block.getSize()))
            return fail (badCommandLine, options.stateFile.getFullPathName() + " is not a saved Wavelith state");

        return success;
    }

    int applyPreset()
    {
        return options.preset.isEmpty() ? success : applyPresetOption (processor, options.preset, err);
    }

    int applyRemoveDc()
    {
        // Without the option, the value that the state or the preset brought stays. It is a
        // property of the state tree and not a parameter, so --set cannot reach it; the null means
        // no undo manager.
        if (options.removeDc.has_value())
            processor.parameters.valueTreeState->state.setProperty (stateProperties::removeDc, *options.removeDc, nullptr);

        return success;
    }

    // A channel-1 value of a linked pair is kept but not heard: say so, or the setting seems lost.
    void warnIfLinked (const juce::RangedAudioParameter& parameter)
    {
        if (const auto* link = linkSwitchOf (processor.parameters, parameter); link != nullptr && link->getValue())
        {
            const auto linkID = link->getParameter()->getParameterID();
            err << "wavelith-render: warning: " << parameter.getParameterID() << " is not heard while " << linkID
                << " is on: channel 1 follows channel 0 (add --set " << linkID << "=off)\n";
        }
    }

    int applySettings()
    {
        auto& state = *processor.parameters.valueTreeState;

        for (const auto& [id, text] : options.settings)
        {
            // Looked up by ID on each turn; settings are applied in the order given, so the last
            // of two for one parameter wins. A bad one stops the run before anything is saved or
            // rendered.
            auto* parameter = state.getParameter (id);

            if (parameter == nullptr)
                return fail (badCommandLine, "unknown parameter ID \"" + id + "\" (wavelith-inspect lists them)");

            juce::String problem;
            const auto value = parseParameterText (*parameter, text, problem);

            if (! value.has_value())
                return fail (badCommandLine, id + ": " + problem);

            // The value is sent between a begin and an end of gesture, as an edit from the
            // plug-in's own controls would be.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (*value);
            parameter->endChangeGesture();
        }

        // After all of them: a later --set may unlink the pair.
        for (const auto& setting : options.settings)
            warnIfLinked (*state.getParameter (setting.first));

        return success;
    }

    int saveState()
    {
        if (options.saveStateFile == juce::File())
            return success;

        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto cannotWrite = "cannot write the state " + options.saveStateFile.getFullPathName() + ": ";

        if (options.saveStateFile.isDirectory())
            return fail (badOutput, cannotWrite + "it is a directory");

        // Written beside the file and moved over it, with the system's reason when it refuses.
        juce::TemporaryFile temporary (options.saveStateFile);
        auto status = juce::Result::ok();

        {
            // The inner scope closes the file before it is moved: some systems refuse to move one
            // that is still open.
            juce::FileOutputStream stream (temporary.getFile());

            if (! stream.failedToOpen())
            {
                stream.write (block.getData(), block.getSize());
                stream.flush();
            }

            // Read after the flush, since buffered data may only fail to reach the disk then. A
            // failed open shows up here as well.
            status = stream.getStatus();
        }

        if (status.failed())
            return fail (badOutput, cannotWrite + status.getErrorMessage());

        if (! temporary.overwriteTargetFileWithTemporary())
            return fail (badOutput, cannotWrite + "the file there could not be replaced");

        return success;
    }

    int savePreset()
    {
        return options.savePresetFile == juce::File() ? success : savePresetOption (processor, options.savePresetFile, err);
    }

    int prepareProcessor()
    {
        // The processor runs with two channels in and out whatever the file has; processFile maps
        // the file's channels to them.
        processor.setPlayConfigDetails (2, 2, reader->sampleRate, options.blockLength);
        processor.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
        processor.prepareToPlay (reader->sampleRate, options.blockLength);
        // Asked for after prepareToPlay, when the processor knows its rate and block length.
        latency = processor.getLatencySamples();
        return success;
    }

    int openOutput()
    {
        // A depth of 0 means none was asked for, and the output takes the input's: a 24-bit file
        // gives a 24-bit file.
        const auto bits = options.bitDepth > 0 ? options.bitDepth : (int) reader->bitsPerSample;
        return output.open (reader->sampleRate, 2, bits) ? success : fail (badOutput, output.getError());
    }

    // A plug-in in a host has heard silence before the first sample of a file it plays. The
    // linear-phase converters start differently after a clear: they drop the start of their
    // up-sampled stream, and with it the filters' ringing ahead of the first input sample, which
    // silence before the file would have kept. So the first ~120 samples of a render would differ
    // from what a host makes of the same audio. The processor hears that silence here too, as
    // long as the converters' whole delay; the minimum-phase path starts from silence as it is.
    int primeWithSilence()
    {
        if (latency == 0)
            return success;

        juce::AudioBuffer<double> silence (2, options.blockLength);
        juce::MidiBuffer midi;

        // Whole blocks, so the silence is rounded up: a latency of 1000 samples in blocks of 512
        // gets two blocks, 1024 samples.
        for (int done = 0; done < latency; done += options.blockLength)
        {
            // The processor works in place and leaves its output in the buffer, so it is cleared
            // again before each block.
            silence.clear();
            processor.processBlock (silence, midi);
        }

        return success;
    }

    // Feeds the file and then `skip` samples of silence, drops the first `skip` samples that come
    // out and writes exactly as many as the file holds. With 1000 samples, a latency of 100 and
    // blocks of 512, the blocks fed are 512, 512 and 76 samples, and the ones written 412, 512 and
    // 76.
    int processFile()
    {
        const auto blockLength = options.blockLength;
        const auto numInputChannels = (int) reader->numChannels;
        const auto length = reader->lengthInSamples;
        // When the delay is kept, nothing is dropped and no silence is added: the output starts
        // with the delay and still has the input's length.
        const juce::int64 skip = options.compensateLatency ? latency : 0;

        juce::AudioBuffer<float> inputBlock (numInputChannels, blockLength);
        juce::AudioBuffer<double> audio (2, blockLength);
        juce::AudioBuffer<float> outputBlock (2, blockLength);
        juce::MidiBuffer midi;
        Progress progress (options.showProgress, err);

        juce::int64 readPosition = 0, written = 0;
        const auto totalToProcess = length + skip;

        while (written < length)
        {
            if (Interruption::pendingSignal() != 0)
            {
                progress.finish();
                return stopWhenInterrupted();
            }

            const auto position = readPosition;
            const auto n = (int) juce::jmin ((juce::int64) blockLength, totalToProcess - position);
            // How much of this block the file can still fill: all of it, part of it, or none once
            // the reading is past the end.
            const auto fromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, length - position);

            // What the file does not fill must be silence, not what the previous block left there.
            inputBlock.clear();

            if (fromFile > 0 && ! reader->read (&inputBlock, 0, fromFile, position, true, true))
                return fail (badInput, "reading " + options.input.getFullPathName() + " failed");

            // Sized to the n samples of this block, since the processor takes the count from the
            // buffer. The last argument keeps the memory already allocated when a block is
            // shorter.
            audio.setSize (2, n, false, false, true);

            for (int c = 0; c < 2; ++c)
            {
                // A mono file feeds both channels; of a file with more than two, the first two are
                // used.
                const auto* source = inputBlock.getReadPointer (juce::jmin (c, numInputChannels - 1));
                auto* destination = audio.getWritePointer (c);

                for (int i = 0; i < n; ++i)
                    destination[i] = (double) source[i];
            }

            processor.processBlock (audio, midi);
            meters.add (processor);
            readPosition += n;

            // The first `skip` samples are the converters' delay; the flush at the end makes up for them.
            const auto first = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, skip - position);
            // Zero while a block lies wholly within the delay. With a delay of 1000 and blocks of
            // 256, three blocks are dropped whole, and the fourth, which starts at 768, gives its
            // last 24 samples.
            const auto count = (int) juce::jmin ((juce::int64) (n - first), length - written);

            if (count > 0)
            {
                outputBlock.setSize (2, count, false, false, true);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < count; ++i)
                        outputBlock.setSample (c, i, (float) audio.getSample (c, first + i));

                if (! output.write (outputBlock, count))
                    return fail (badOutput, output.getError());

                // Measured on the floats handed to the output, after the delay is removed, so the
                // peaks describe what is in the file.
                peaks.add (outputBlock, count);

                written += count;
            }

            progress.update (written, length);

            // Nothing was left to feed, so another turn would make no progress and the loop would
            // not end.
            if (n == 0)
                break;
        }

        progress.finish();
        processor.releaseResources();
        return success;
    }

    // The unfinished file goes with the output object; an existing output was never touched.
    int stopWhenInterrupted()
    {
        const auto signal = Interruption::pendingSignal();

        // Success without a signal lets this serve both as a step of its own and as the way out of
        // the audio loop.
        if (signal == 0)
            return success;

        err << "wavelith-render: interrupted, " << options.output.getFullPathName() << " not written\n";
        return Interruption::exitCodeFor (signal);
    }

    int finishOutput()
    {
        return output.commit() ? success : fail (badOutput, output.getError());
    }

    void printSummary (std::ostream& out) const
    {
        const auto numInputChannels = (int) reader->numChannels;
        const auto dB = [] (float v) { return juce::String (v, 2) + " dB"; };

        out << "Rendered  " << options.output.getFullPathName() << '\n'
            << "Input     " << options.input.getFullPathName() << " (" << numInputChannels << (numInputChannels == 1 ? " channel, " : " channels, ")
            << juce::String (reader->sampleRate, 0) << " Hz, " << juce::String (reader->lengthInSamples) << " samples)\n"
            << "Blocks    " << options.blockLength << " samples\n"
            << "Latency   " << latency << " samples" << (latency > 0 ? (options.compensateLatency ? " (compensated)" : " (kept)") : "") << '\n';

        // The floor of -1000 dB lets very quiet peaks print their true level instead of stopping
        // at the library's default floor. A peak of 0.5 prints as -6.02 dBFS, and zero is written
        // as -inf.
        const auto dBFS = [] (float v) { return v > 0.0f ? juce::String (juce::Decibels::gainToDecibels (v, -1000.0f), 2) + " dBFS" : juce::String ("-inf dBFS"); };
        out << "Peak      channel 0: " << dBFS (peaks.peak[0]) << ", channel 1: " << dBFS (peaks.peak[1]) << '\n';

        // A float file stores values over full scale as they are, so the count would describe no
        // damage.
        if (! output.storesFloats())
            out << "Clipped   channel 0: " << peaks.clipped[0] << " samples, channel 1: " << peaks.clipped[1] << " samples\n";

        if (meters.seen)
            out << "Gain      channel 0: " << dB (meters.last[0]) << " at the end, " << dB (meters.lowest[0]) << " to " << dB (meters.highest[0]) << '\n'
                << "          channel 1: " << dB (meters.last[1]) << " at the end, " << dB (meters.lowest[1]) << " to " << dB (meters.highest[1]) << '\n';
    }

    void warnOfClipping() const
    {
        const auto clipped = peaks.clipped[0] + peaks.clipped[1];

        if (clipped > 0 && ! output.storesFloats())
            err << "wavelith-render: warning: " << clipped << (clipped == 1 ? " sample" : " samples") << " clipped at 0 dBFS (channel 0: "
                << peaks.clipped[0] << ", channel 1: " << peaks.clipped[1] << "); lower the output gain or write a 32-bit WAV (float)\n";
    }

    const RenderOptions& options;
    std::ostream& err;
    std::unique_ptr<juce::AudioFormatReader> reader;
    AudioOutput output;
    WavelithAudioProcessor processor;
    int latency = 0;
    MeterRange meters;
    OutputPeaks peaks;
};
} // namespace

//==============================================================================
int runRender (const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    // An exception from any of the modes becomes a message and an exit code. The FileRender is
    // destroyed on the way out, and its output object with it.
    try
    {
        // The modes exclude each other in this order: the demo first, then the list, the analysis
        // and the render.
        if (options.demoOutput != juce::File())
            return writeDemo (options, out, err);

        if (options.listPresets)
        {
            listPresets (out);
            return success;
        }

        if (options.analyse)
            return FileRender (options, err).analyse (out);

        return FileRender (options, err).run (out);
    }
    catch (const std::exception& e)
    {
        err << "wavelith-render: " << e.what() << '\n';
        return failed;
    }
}

int renderMain (const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    juce::String error;
    bool wantsHelp = false;
    const auto options = parseCommandLine (arguments, error, wantsHelp);

    // Tested before the parse result, so asking for help prints the usage and succeeds even when
    // no options came back.
    if (wantsHelp)
    {
        out << getUsage();
        return success;
    }

    if (! options.has_value())
    {
        err << "wavelith-render: " << error << '\n' << seeHelp << '\n';
        return badCommandLine;
    }

    return runRender (*options, out, err);
}
} // namespace wavelith::render
