#include "render/RenderJob.h"

#include "processor/StateBlock.h"
#include "processor/WavelithAudioProcessor.h"
#include "render/AudioInput.h"
#include "render/AudioOutput.h"
#include "render/CurveAnalysis.h"
#include "render/DemoSignal.h"
#include "render/PresetOptions.h"
#include "render/ParameterText.h"

#include <ostream>

#include <unistd.h>

namespace wavelith::render
{
namespace
{

struct MeterRange
{
    float last[2] { 0.0f, 0.0f };
    float lowest[2] { 0.0f, 0.0f };
    float highest[2] { 0.0f, 0.0f };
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

class Progress
{
public:
    Progress (bool enabled, std::ostream& streamToUse) : active (enabled && isatty (STDERR_FILENO) != 0), stream (streamToUse) {}

    void update (juce::int64 done, juce::int64 total)
    {
        if (! active || total <= 0)
            return;

        const auto percent = (int) (100 * done / total);

        if (percent != lastPercent)
        {
            stream << "\rRendering " << percent << "%" << std::flush;
            lastPercent = percent;
        }
    }

    void finish()
    {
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

        for (const auto step : { Step (&FileRender::loadState), Step (&FileRender::applyPreset), Step (&FileRender::applySettings),
                                 Step (&FileRender::saveState), Step (&FileRender::savePreset) })
            if (const auto result = (this->*step)(); result != success)
                return result;

        printCurveAnalysis (processor, options.analysisLevelDb, out);
        return success;
    }

    int run (std::ostream& out)
    {
        using Step = int (FileRender::*)();

        for (const auto step : { Step (&FileRender::openInput), Step (&FileRender::checkOutputFormat),
                                 Step (&FileRender::loadState), Step (&FileRender::applyPreset),
                                 Step (&FileRender::applySettings), Step (&FileRender::saveState),
                                 Step (&FileRender::savePreset), Step (&FileRender::prepareProcessor),
                                 Step (&FileRender::openOutput), Step (&FileRender::primeWithSilence),
                                 Step (&FileRender::processFile),
                                 Step (&FileRender::finishOutput) })
        {
            if (const auto result = (this->*step)(); result != success)
                return result;
        }

        printSummary (out);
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

    int checkOutputFormat()
    {
        return output.hasKnownFormat() ? success : fail (badOutput, output.getError());
    }

    int loadState()
    {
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

    int applySettings()
    {
        auto& state = *processor.parameters.valueTreeState;

        for (const auto& [id, text] : options.settings)
        {
            auto* parameter = state.getParameter (id);

            if (parameter == nullptr)
                return fail (badCommandLine, "unknown parameter ID \"" + id + "\" (wavelith-inspect lists them)");

            juce::String problem;
            const auto value = parseParameterText (*parameter, text, problem);

            if (! value.has_value())
                return fail (badCommandLine, id + ": " + problem);

            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (*value);
            parameter->endChangeGesture();
        }

        return success;
    }

    int saveState()
    {
        if (options.saveStateFile == juce::File())
            return success;

        juce::MemoryBlock block;
        processor.getStateInformation (block);

        if (! options.saveStateFile.replaceWithData (block.getData(), block.getSize()))
            return fail (badOutput, "cannot write the state " + options.saveStateFile.getFullPathName());

        return success;
    }

    int savePreset()
    {
        return options.savePresetFile == juce::File() ? success : savePresetOption (processor, options.savePresetFile, err);
    }

    int prepareProcessor()
    {
        processor.setPlayConfigDetails (2, 2, reader->sampleRate, options.blockLength);
        processor.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
        processor.prepareToPlay (reader->sampleRate, options.blockLength);
        latency = processor.getLatencySamples();
        return success;
    }

    int openOutput()
    {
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

        for (int done = 0; done < latency; done += options.blockLength)
        {
            silence.clear();
            processor.processBlock (silence, midi);
        }

        return success;
    }

    int processFile()
    {
        const auto blockLength = options.blockLength;
        const auto numInputChannels = (int) reader->numChannels;
        const auto length = reader->lengthInSamples;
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
            const auto position = readPosition;
            const auto n = (int) juce::jmin ((juce::int64) blockLength, totalToProcess - position);
            const auto fromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, length - position);

            inputBlock.clear();

            if (fromFile > 0 && ! reader->read (&inputBlock, 0, fromFile, position, true, true))
                return fail (badInput, "reading " + options.input.getFullPathName() + " failed");

            audio.setSize (2, n, false, false, true);

            for (int c = 0; c < 2; ++c)
            {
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
            const auto count = (int) juce::jmin ((juce::int64) (n - first), length - written);

            if (count > 0)
            {
                outputBlock.setSize (2, count, false, false, true);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < count; ++i)
                        outputBlock.setSample (c, i, (float) audio.getSample (c, first + i));

                if (! output.write (outputBlock, count))
                    return fail (badOutput, output.getError());

                written += count;
            }

            progress.update (written, length);

            if (n == 0)
                break;
        }

        progress.finish();
        processor.releaseResources();
        return success;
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

        if (meters.seen)
            out << "Gain      channel 0: " << dB (meters.last[0]) << " at the end, " << dB (meters.lowest[0]) << " to " << dB (meters.highest[0]) << '\n'
                << "          channel 1: " << dB (meters.last[1]) << " at the end, " << dB (meters.lowest[1]) << " to " << dB (meters.highest[1]) << '\n';
    }

    const RenderOptions& options;
    std::ostream& err;
    std::unique_ptr<juce::AudioFormatReader> reader;
    AudioOutput output;
    WavelithAudioProcessor processor;
    int latency = 0;
    MeterRange meters;
};
} // namespace

//==============================================================================
int runRender (const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    try
    {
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

    if (wantsHelp)
    {
        out << getUsage();
        return success;
    }

    if (! options.has_value())
    {
        err << "wavelith-render: " << error << "\n\n" << getUsage();
        return badCommandLine;
    }

    return runRender (*options, out, err);
}
} // namespace wavelith::render
