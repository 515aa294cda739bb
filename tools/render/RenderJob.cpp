/*
 * Runs a render from the arguments to the exit code. renderMain parses the arguments and hands the
 * options to runRender, which picks the demo or a real render and turns an exception into an exit
 * code. render opens the input through openAudioInput, sets up the processor from the state file
 * and then the --set values, and pushes the audio through in blocks, with silence after the end to
 * bring out the delayed samples. Output goes to a temporary file that takes the target's place
 * once it is complete, so an error before that leaves the target alone.
 */
#include "render/RenderJob.h"

#include "JuceCompat.h"
#include "processor/StateBlock.h"
#include "processor/WavelithAudioProcessor.h"
#include "render/ParameterText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include <unistd.h>

namespace wavelith::render
{
namespace
{
std::ostream& operator<< (std::ostream& stream, const juce::String& text)
{
    return stream << text.toRawUTF8();
}

// Gives nullopt for an empty text, for anything but digits and for more than nine of them, so the
// result fits an int and is not negative. Spaces around the number are allowed.
std::optional<int> parseWholeNumber (const juce::String& text)
{
    const auto t = text.trim();

    if (t.isEmpty() || ! t.containsOnly ("0123456789") || t.length() > 9)
        return std::nullopt;

    return t.getIntValue();
}

//==============================================================================
/** Deletes a half-written output unless the render is marked as finished. */
class PartialOutput
{
public:
    // The temporary file sits in the target's own directory, so the final move stays on one
    // volume. The random suffix keeps two renders to the same target from writing into one file;
    // for "out.wav" the name looks like ".out.wav.partial-" and a hexadecimal number.
    explicit PartialOutput (const juce::File& finalFile)
        : target (finalFile),
          temporary (finalFile.getSiblingFile ("." + finalFile.getFileName() + ".partial-"
                                               + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
    }

    // Covers the error returns and exceptions after construction. The writer has to be gone before
    // this runs, so declare it after the PartialOutput or in an inner scope.
    ~PartialOutput()
    {
        if (! finished)
            temporary.deleteFile();
    }

    const juce::File& getTemporary() const noexcept { return temporary; }

    bool commit()
    {
        // moveFileTo replaces an existing target. If the move fails, `finished` stays false and
        // the destructor deletes the temporary file. Close the writer before calling this, or the
        // moved file may lack its last data.
        finished = temporary.moveFileTo (target);
        return finished;
    }

private:
    juce::File target, temporary;
    bool finished = false;
};

// The extension alone decides the format. The result is null when no registered format has it, and
// otherwise belongs to `formats`, which has to outlive its use.
juce::AudioFormat* findFormatFor (juce::AudioFormatManager& formats, const juce::File& file)
{
    return formats.findFormatForFileExtension (file.getFileExtension());
}

// Falls back to 24 bits when the format cannot store the wanted depth: asking for 32 from a format
// that offers 8, 16 and 24 gives 24. A format without 24 gets the last depth it lists.
int chooseBitDepth (juce::AudioFormat& format, int wanted)
{
    const auto possible = format.getPossibleBitDepths();

    if (possible.contains (wanted))
        return wanted;

    return possible.contains (24) ? 24 : possible.getLast();
}

//==============================================================================
// A few seconds that show what a curve does: a decaying chord, then a slow sine sweep.
int writeDemo (const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    constexpr double sampleRate = 48000.0;
    // Clamped so that the length stays between 48000 and 2880000 samples, whatever the options
    // hold.
    const auto length = (int) std::lround (juce::jlimit (1.0, 60.0, options.demoSeconds) * sampleRate);

    juce::AudioBuffer<float> signal (2, length);
    const double chord[] = { 110.0, 164.81, 220.0, 277.18 };
    // Half of the samples for each part: with 6 seconds the chord runs for 3 seconds and the sweep
    // for the other 3.
    const auto sweepStart = length / 2;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        double left = 0.0, right = 0.0;

        if (i < sweepStart)
        {
            // Falls to about 8 % after one second and 0.7 % after two, so the chord passes through
            // a wide span of levels.
            const auto envelope = std::exp (-2.5 * t);

            for (size_t k = 0; k < std::size (chord); ++k)
                for (int harmonic = 1; harmonic <= 4; ++harmonic)
                {
                    // The weight falls with the harmonic's number: 0.25, 0.125, 0.083 and 0.0625
                    // of the envelope. The two lines below send the note in full to one side and
                    // at half level to the other, so the channels differ.
                    const auto v = envelope / (harmonic * 4.0) * std::sin (2.0 * juce::MathConstants<double>::pi * chord[k] * harmonic * t);
                    (k % 2 == 0 ? left : right) += v;
                    (k % 2 == 0 ? right : left) += 0.5 * v;
                }
        }
        else
        {
            // Time restarts at zero for the sweep, so its sine begins at phase 0.
            const auto ts = (i - sweepStart) / sampleRate;
            const auto sweepLength = (length - sweepStart) / sampleRate;
            // The phase is the integral of the frequency, which goes from 60 Hz to 2000 Hz in a
            // straight line; half-way through the sweep it is 1030 Hz.
            const auto phase = 2.0 * juce::MathConstants<double>::pi * (60.0 * ts + 0.5 * (2000.0 - 60.0) / sweepLength * ts * ts);
            left = right = 0.7 * std::sin (phase);
        }

        signal.setSample (0, i, (float) left);
        signal.setSample (1, i, (float) right);
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = findFormatFor (formats, options.demoOutput);

    if (format == nullptr)
    {
        err << "wavelith-render: cannot write " << options.demoOutput.getFullPathName()
            << ": use a .wav or .aiff file name\n";
        return badOutput;
    }

    // Declared outside the inner scope: the stream and the writer are destroyed at the end of that
    // scope, which closes the file before commit() moves it. On an early return they go first too,
    // and then the temporary file is deleted.
    PartialOutput partial (options.demoOutput);
    {
        std::unique_ptr<juce::OutputStream> stream (partial.getTemporary().createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer;

        if (stream != nullptr)
            writer = compat::createWriter (*format, stream, sampleRate, 2, chooseBitDepth (*format, 24));

        // Covers both a file that could not be created and a format that gave no writer.
        if (writer == nullptr)
        {
            err << "wavelith-render: cannot write " << options.demoOutput.getFullPathName() << '\n';
            return badOutput;
        }

        if (! writer->writeFromAudioSampleBuffer (signal, 0, length))
        {
            err << "wavelith-render: writing " << options.demoOutput.getFullPathName() << " failed\n";
            return badOutput;
        }
    }

    if (! partial.commit())
    {
        err << "wavelith-render: cannot write " << options.demoOutput.getFullPathName() << '\n';
        return badOutput;
    }

    out << "Demo signal written to " << options.demoOutput.getFullPathName() << '\n';
    return success;
}

//==============================================================================
struct MeterRange
{
    float last[2] { 0.0f, 0.0f };
    float lowest[2] { 0.0f, 0.0f };
    float highest[2] { 0.0f, 0.0f };
    // Tells the first reading from later ones. Without it the zeros above would count as readings:
    // gains of -3 and -5 dB would show a highest of 0 instead of -3.
    bool seen = false;

    void add (const WavelithAudioProcessor& processor) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            last[c] = processor.gainMeterDb[c].load();
            lowest[c] = seen ? juce::jmin (lowest[c], last[c]) : last[c];
            highest[c] = seen ? juce::jmax (highest[c], last[c]) : last[c];
        }

        // Set after the loop, so that the first reading of channel 1 is also taken as it is and
        // not compared with the initial zero.
        seen = true;
    }
};

class Progress
{
public:
    // Tests standard error, so it is meant for a stream that ends up there. When that is
    // redirected to a file or a pipe, the carriage returns stay out of it.
    Progress (bool enabled, std::ostream& streamToUse) : active (enabled && isatty (STDERR_FILENO) != 0), stream (streamToUse) {}

    void update (juce::int64 done, juce::int64 total)
    {
        if (! active || total <= 0)
            return;

        // Multiplied before dividing, in 64 bits: done / total alone would be 0 until the very
        // end.
        const auto percent = (int) (100 * done / total);

        // Writes when the whole percentage changes, not for each block, which matters with small
        // blocks. Starting from -1 lets 0 % be shown.
        if (percent != lastPercent)
        {
            stream << "\rRendering " << percent << "%" << std::flush;
            lastPercent = percent;
        }
    }

    // Blanks the line and returns to its start, so that whatever is printed next on the terminal
    // is not mixed with the percentage. Does nothing if no progress was shown.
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

// Checks the input, the output's format, the state and the parameters before the output file is
// created, so a bad command leaves no audio file behind. Error returns rely on the destructors for
// closing and deleting.
int render (const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    const auto inputPath = options.input.getFullPathName();

    if (! options.input.existsAsFile())
    {
        err << "wavelith-render: cannot read " << inputPath << ": no such file\n";
        return badInput;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String problem;
    auto reader = openAudioInput (formats, options.input.createInputStream(), problem);

    if (reader == nullptr)
    {
        err << "wavelith-render: cannot read " << inputPath << ": " << problem << '\n';
        return badInput;
    }

    // openAudioInput lets through one or two channels only, so numInputChannels - 1 is a valid
    // channel index below.
    const auto numInputChannels = (int) reader->numChannels;
    const auto sampleRate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    // Looked up early, so that a wrong extension is reported before any audio is processed.
    auto* outputFormat = findFormatFor (formats, options.output);

    if (outputFormat == nullptr)
    {
        err << "wavelith-render: cannot write " << options.output.getFullPathName() << ": use a .wav or .aiff file name\n";
        return badOutput;
    }

    //==============================================================================
    WavelithAudioProcessor processor;
    auto& state = *processor.parameters.valueTreeState;

    // A default juce::File stands for an option that was not given.
    if (options.stateFile != juce::File())
    {
        juce::MemoryBlock block;

        if (! options.stateFile.loadFileAsData (block))
        {
            err << "wavelith-render: cannot read the state " << options.stateFile.getFullPathName() << '\n';
            return badCommandLine;
        }

        // Parsed here just to check it, since setStateInformation returns nothing that would tell
        // a refused block from a loaded one. The root tag has to match the type of the processor's
        // own state tree.
        const auto xml = parseStateBlock (block.getData(), (int) block.getSize());

        if (xml == nullptr || ! xml->hasTagName (state.state.getType()))
        {
            err << "wavelith-render: " << options.stateFile.getFullPathName() << " is not a saved Wavelith state\n";
            return badCommandLine;
        }

        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Applied after the state, so a --set overrides what the file holds, and in the order given,
    // so for a repeated ID the last value stands. A bad entry ends the run.
    for (const auto& [id, text] : options.settings)
    {
        auto* parameter = state.getParameter (id);

        if (parameter == nullptr)
        {
            err << "wavelith-render: unknown parameter ID \"" << id << "\" (wavelith-inspect lists them)\n";
            return badCommandLine;
        }

        juce::String problem;
        const auto value = parseParameterText (*parameter, text, problem);

        if (! value.has_value())
        {
            err << "wavelith-render: " << id << ": " << problem << '\n';
            return badCommandLine;
        }

        // The gesture calls bracket the change as a host expects from an edit in the plug-in. The
        // value passed is the normalised one that parseParameterText returns, not the figure the
        // user typed.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (*value);
        parameter->endChangeGesture();
    }

    // Comes after the state and the settings, so the saved file holds both. It is written before
    // any audio is rendered and stays there if the render fails later.
    if (options.saveStateFile != juce::File())
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);

        if (! options.saveStateFile.replaceWithData (block.getData(), block.getSize()))
        {
            err << "wavelith-render: cannot write the state " << options.saveStateFile.getFullPathName() << '\n';
            return badOutput;
        }
    }

    const auto blockLength = options.blockLength;
    // The channel layout, rate, block size and precision have to be in place before prepareToPlay,
    // which sets the processor up for them. The latency is read after it, when the final settings
    // are known to the processor.
    processor.setPlayConfigDetails (2, 2, sampleRate, blockLength);
    processor.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    processor.prepareToPlay (sampleRate, blockLength);
    const auto latency = processor.getLatencySamples();
    // The number of output samples to drop at the front. With --keep-latency it is 0: the output
    // then starts with the delay, and as many samples of the input's tail are missing at the end.
    const juce::int64 skip = options.compensateLatency ? latency : 0;

    //==============================================================================
    PartialOutput partial (options.output);
    // Declared after `partial`, so on an early return the writer closes the file before the
    // destructor of `partial` deletes it.
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        std::unique_ptr<juce::OutputStream> stream (partial.getTemporary().createOutputStream());

        if (stream != nullptr)
        {
            // A bitDepth of 0 means that no --bits was given, and the input's depth is asked for;
            // chooseBitDepth replaces it if the output format cannot store it.
            const auto bits = chooseBitDepth (*outputFormat, options.bitDepth > 0 ? options.bitDepth : (int) reader->bitsPerSample);
            writer = compat::createWriter (*outputFormat, stream, sampleRate, 2, bits);
        }

        if (writer == nullptr)
        {
            err << "wavelith-render: cannot write " << options.output.getFullPathName() << '\n';
            return badOutput;
        }
    }

    // Allocated once at the full block length. Later calls of setSize for shorter blocks reuse
    // this memory.
    juce::AudioBuffer<float> inputBlock (numInputChannels, blockLength);
    juce::AudioBuffer<double> audio (2, blockLength);
    juce::AudioBuffer<float> outputBlock (2, blockLength);
    juce::MidiBuffer midi;
    MeterRange meters;
    Progress progress (options.showProgress, err);

    juce::int64 readPosition = 0, written = 0;
    // Processing `skip` samples more than the file holds makes up for those dropped at the front,
    // so the output gets exactly `length` samples.
    const auto totalToProcess = length + skip;

    // With 1000 samples, blocks of 512 and a skip of 100, 1100 are processed: block 1 drops 100
    // and writes 412, block 2 writes 512 and block 3, with n = 76, writes the last 76. After each
    // pass `written` equals readPosition - skip, or 0 while that is negative.
    while (written < length)
    {
        const auto position = readPosition;
        const auto n = (int) juce::jmin ((juce::int64) blockLength, totalToProcess - position);
        // The part of the block that the file still covers. In the example above it is 512, then
        // 488, then 0, since position 1024 lies past the end and the limit turns -24 into 0.
        const auto fromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, length - position);

        // Whatever the read does not fill has to be silence; otherwise samples of the previous
        // block would be processed again at the end of the file.
        inputBlock.clear();

        if (fromFile > 0 && ! reader->read (&inputBlock, 0, fromFile, position, true, true))
        {
            err << "wavelith-render: reading " << inputPath << " failed\n";
            return badInput;
        }

        // Shrinks the buffer to the block's real length, because processBlock works on as many
        // samples as the buffer reports. The last `true` avoids a new allocation, and the old
        // contents need not be kept, as the loop below fills the buffer.
        audio.setSize (2, n, false, false, true);

        for (int c = 0; c < 2; ++c)
        {
            // A mono file feeds its one channel to both sides; a stereo file maps channel to
            // channel.
            const auto* source = inputBlock.getReadPointer (juce::jmin (c, numInputChannels - 1));
            auto* destination = audio.getWritePointer (c);

            for (int i = 0; i < n; ++i)
                destination[i] = (double) source[i];
        }

        processor.processBlock (audio, midi);
        // One reading per block, taken after it was processed, so a change of gain within a block
        // does not show in the summary.
        meters.add (processor);
        readPosition += n;

        // The first `skip` samples are the converters' delay; the flush at the end makes up for them.
        const auto first = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, skip - position);
        // Limited by what is still to be written. It is 0 when the whole block lies within the
        // delay: with a skip of 1000 and blocks of 512, the first block writes nothing and the
        // second drops 488 and writes 24.
        const auto count = (int) juce::jmin ((juce::int64) (n - first), length - written);

        if (count > 0)
        {
            outputBlock.setSize (2, count, false, false, true);

            // Starts at `first`, behind the dropped samples, and narrows the processor's doubles
            // to the floats the writer takes.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < count; ++i)
                    outputBlock.setSample (c, i, (float) audio.getSample (c, first + i));

            if (! writer->writeFromAudioSampleBuffer (outputBlock, 0, count))
            {
                err << "wavelith-render: writing " << options.output.getFullPathName() << " failed\n";
                return badOutput;
            }

            written += count;
        }

        progress.update (written, length);

        // Guards against an endless loop: once totalToProcess is used up, another pass would not
        // move readPosition or `written`.
        if (n == 0)
            break;
    }

    progress.finish();
    processor.releaseResources();

    writer.reset(); // flushes and closes the file

    // Has to come after the writer was reset, so that the finished file is moved and not one that
    // still has data to flush.
    if (! partial.commit())
    {
        err << "wavelith-render: cannot write " << options.output.getFullPathName() << '\n';
        return badOutput;
    }

    const auto dB = [] (float v) { return juce::String (v, 2) + " dB"; };

    out << "Rendered  " << options.output.getFullPathName() << '\n'
        << "Input     " << inputPath << " (" << numInputChannels << (numInputChannels == 1 ? " channel, " : " channels, ")
        << juce::String (sampleRate, 0) << " Hz, " << juce::String (length) << " samples)\n"
        << "Blocks    " << blockLength << " samples\n"
        << "Latency   " << latency << " samples" << (latency > 0 ? (options.compensateLatency ? " (compensated)" : " (kept)") : "") << '\n';

    // An input without samples never enters the loop, so there are no readings and the gain lines
    // are left out.
    if (meters.seen)
        out << "Gain      channel 0: " << dB (meters.last[0]) << " at the end, " << dB (meters.lowest[0]) << " to " << dB (meters.highest[0]) << '\n'
            << "          channel 1: " << dB (meters.last[1]) << " at the end, " << dB (meters.lowest[1]) << " to " << dB (meters.highest[1]) << '\n';

    return success;
}
} // namespace

//==============================================================================
namespace
{
// The framework's WAV and AIFF readers trust the sizes of metadata chunks: a 56-byte file whose
// cue chunk claims 2 GB makes the WAV reader allocate that much and then spend minutes filling
// its metadata. Every chunk but the audio itself must therefore fit in the file; the audio chunk
// may claim more (recordings cut short), which the readers clamp to what is there. The AIFF
// reader also loops over the count of markers or comments a chunk gives, up to 65535, whatever
// the chunk holds: a file of small chunks claiming that many keeps it busy for hours. Each entry
// takes at least 8 bytes, so the count must fit in its chunk.
bool chunksFitInTheFile (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char header[12] = {};

    // The 12 bytes are the outer ID, a size and the form type. The caller has to rewind the stream
    // afterwards, as this function moves it.
    if (total < 12 || stream.read (header, 12) != 12)
        return true; // too short to be anything: the readers refuse it themselves

    const auto id = juce::String (header, 4);
    const auto isRiff = id == "RIFF";
    const auto isAiff = id == "FORM";

    if (! isRiff && ! isAiff)
        return true; // RF64 and the rest: nothing we know to check

    // Walks the chunks from the first one behind the outer header. Each turn moves on by at least
    // 8 bytes, so the loop ends even for chunks of size 0. Positions are 64-bit, so adding a
    // claimed size of up to 4 GB cannot overflow.
    for (auto position = (juce::int64) 12; position + 8 <= total;)
    {
        char chunk[8];
        stream.setPosition (position);

        if (stream.read (chunk, 8) != 8)
            break;

        const auto chunkID = juce::String (chunk, 4);
        // RIFF stores sizes with the low byte first, AIFF with the high byte first. The value is
        // unsigned before it is widened, so a claim above 2 GB stays positive and fails the check
        // below.
        const auto size = (juce::int64) (isRiff ? juce::ByteOrder::littleEndianInt (chunk + 4)
                                                : juce::ByteOrder::bigEndianInt (chunk + 4));
        const auto isAudio = chunkID == "data" || chunkID == "SSND";

        // In a 56-byte file, a cue chunk at position 12 that claims 2000000000 bytes would end at
        // 2000000020, far past 56, and the file is refused.
        if (! isAudio && position + 8 + size > total)
            return false;

        if (isAiff && (chunkID == "MARK" || chunkID == "COMT"))
        {
            // The stream stands right behind the chunk's header, where these two chunk types keep
            // their count, high byte first.
            unsigned char count[2] = {};

            if (size < 2 || stream.read (count, 2) != 2)
                return false;

            // The 2 is the count field itself. A chunk of 34 bytes can hold 4 entries, as 2 + 8 *
            // 4 = 34; a count of 5 would need 42 and is refused.
            if (2 + 8 * (juce::int64) ((count[0] << 8) | count[1]) > size)
                return false;
        }

        // size & 1 adds the padding byte of an odd chunk: a size of 5 moves on by 8 + 5 + 1 = 14.
        // Without it the next header would be read one byte early.
        position += 8 + size + (size & 1); // chunks are padded to even sizes
    }

    return true;
}
} // namespace

// Checks the raw chunks before a reader is created, and the values of the header before the reader
// is handed out. render relies on the limits set here for its channel index and its buffers. On
// refusal the result is null and `error` holds the reason; the stream is consumed either way.
std::unique_ptr<juce::AudioFormatReader> openAudioInput (juce::AudioFormatManager& formats,
                                                         std::unique_ptr<juce::InputStream> stream,
                                                         juce::String& error)
{
    if (stream == nullptr)
    {
        error = "cannot open the file";
        return {};
    }

    const auto wellFormed = chunksFitInTheFile (*stream);

    // The check has moved the stream, and the reader has to find the file's header at the start,
    // so the rewind comes before createReaderFor.
    if (! wellFormed || ! stream->setPosition (0))
    {
        error = "a chunk of the file runs past its end";
        return {};
    }

    // createReaderFor takes over the stream, which is closed with the reader, or at once if no
    // format accepts it.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        error = "not a WAV or AIFF file we can read";
        return {};
    }

    // The framework's readers handle these sample sizes only; a header claiming another sends
    // the AIFF reader into an endless loop (it reads zero frames at a time).
    if (reader->bitsPerSample != 8 && reader->bitsPerSample != 16 && reader->bitsPerSample != 24
        && reader->bitsPerSample != 32 && reader->bitsPerSample != 64)
    {
        // Returning destroys the reader before a single sample is read from it.
        error = juce::String ((int) reader->bitsPerSample) + "-bit samples are not supported";
        return {};
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = juce::String ((int) reader->numChannels) + " channels (mono and stereo files only)";
        return {};
    }

    // An hour at the highest rate is far beyond any sensible input; a header claiming more is broken.
    if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 768000.0)
        || reader->lengthInSamples < 0 || reader->lengthInSamples > (juce::int64) 768000 * 3600)
    {
        // The rate test is a negated range, so a NaN rate, for which both comparisons are false,
        // is refused as well. The limit of 2764800000 samples does not fit an int, hence the cast
        // in the product.
        error = "unsupported sample rate or length";
        return {};
    }

    return reader;
}

juce::String getUsage()
{
    return "Usage: wavelith-render [options] <input.wav|aiff> <output.wav|aiff>\n"
           "       wavelith-render --generate-demo <file.wav> [--seconds n]\n"
           "\n"
           "Runs Wavelith over an audio file and writes the result.\n"
           "\n"
           "Options:\n"
           "  --set ID=value      set a parameter as a host shows it: --set Oversampling=8x,\n"
           "                      --set Input-Gain_ch0=12dB, --set Wet_ch0=50, --set Mid-Side=on\n"
           "                      (wavelith-inspect lists the IDs)\n"
           "  --state <file>      load a saved state first (applied before any --set)\n"
           "  --save-state <file> save the state that was rendered with\n"
           "  --block <n>         block length in samples (1 to 65536, default 512)\n"
           "  --bits <n>          output bit depth (default: as the input)\n"
           "  --keep-latency      keep the linear-phase delay instead of removing it\n"
           "  --no-progress       no progress line\n"
           "  -h, --help          this text\n"
           "\n"
           "Exit codes: 0 done, 2 bad command line or state, 3 bad input file, 4 output not written.\n";
}

// Reads the arguments in one pass and then checks the mode: a demo takes no file names, a render
// takes exactly two. `error` is left alone when help is asked for, so `wantsHelp` tells that case
// apart.
std::optional<RenderOptions> parseCommandLine (const juce::StringArray& arguments, juce::String& error, bool& wantsHelp)
{
    RenderOptions options;
    juce::StringArray positional;
    wantsHelp = false;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto fileArgument = [&cwd] (const juce::String& path) { return cwd.getChildFile (path); };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Captures `i` by reference and advances it, which is how the loop skips the value. With
        // nothing left after the option, `i` stays put and the option is named in the message.
        const auto needsValue = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= arguments.size())
            {
                error = argument + " needs a value";
                return false;
            }

            value = arguments[++i];
            return true;
        };

        juce::String value;

        const auto takeFile = [&] (juce::File& target)
        {
            if (! needsValue (value))
                return false;

            target = fileArgument (value);
            return true;
        };

        // A whole number from `allowed` (or, with two entries, from the first to the second).
        const auto takeNumber = [&] (std::initializer_list<int> allowed, bool isRange, const juce::String& wording, int& target)
        {
            if (! needsValue (value))
                return false;

            const auto n = parseWholeNumber (value);
            // For a list such as { 8, 16, 24, 32 } the number has to be one of the entries; 20 is
            // refused although it lies between two of them.
            const auto ok = n.has_value() && (isRange ? (*n >= *allowed.begin() && *n <= *(allowed.end() - 1))
                                                      : std::find (allowed.begin(), allowed.end(), *n) != allowed.end());
            if (! ok)
            {
                error = argument + " takes " + wording + ", not \"" + value + "\"";
                return false;
            }

            target = *n;
            return true;
        };

        if (argument == "-h" || argument == "--help")
        {
            wantsHelp = true;
            return std::nullopt;
        }
        else if (argument == "--set")
        {
            if (! needsValue (value))
                return std::nullopt;

            // "=5" and "5" are both refused, the first for its empty ID. "Wet_ch0=" passes with an
            // empty text, which parseParameterText then judges.
            if (! value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
            {
                error = "--set takes ID=value, not \"" + value + "\"";
                return std::nullopt;
            }

            options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           value.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (argument == "--state" || argument == "--save-state" || argument == "--generate-demo")
        {
            auto& target = argument == "--state" ? options.stateFile
                         : argument == "--save-state" ? options.saveStateFile
                                                      : options.demoOutput;
            if (! takeFile (target))
                return std::nullopt;
        }
        else if (argument == "--block")
        {
            if (! takeNumber ({ 1, 65536 }, true, "a whole number from 1 to 65536", options.blockLength))
                return std::nullopt;
        }
        else if (argument == "--bits")
        {
            if (! takeNumber ({ 8, 16, 24, 32 }, false, "8, 16, 24 or 32", options.bitDepth))
                return std::nullopt;
        }
        else if (argument == "--seconds")
        {
            int seconds = 0;

            if (! takeNumber ({ 1, 60 }, true, "a whole number from 1 to 60", seconds))
                return std::nullopt;

            options.demoSeconds = seconds;
        }
        else if (argument == "--keep-latency")
        {
            options.compensateLatency = false;
        }
        else if (argument == "--no-progress")
        {
            options.showProgress = false;
        }
        else if (argument.startsWith ("-") && argument != "-")
        {
            error = "unknown option " + argument;
            return std::nullopt;
        }
        else
        {
            positional.add (argument);
        }
    }

    // Returns with `input` and `output` unset; runRender looks at demoOutput first and does not
    // need them.
    if (options.demoOutput != juce::File())
    {
        if (! positional.isEmpty())
        {
            error = "--generate-demo takes no input or output file";
            return std::nullopt;
        }

        return options;
    }

    if (positional.size() != 2)
    {
        error = positional.size() < 2 ? "an input and an output file are needed" : "too many files: " + positional.joinIntoString (" ");
        return std::nullopt;
    }

    options.input = fileArgument (positional[0]);
    options.output = fileArgument (positional[1]);

    // render reads the input while it writes, and commit() then replaces the target, so the same
    // path for both would cost the user the source file.
    if (options.input == options.output)
    {
        error = "the output would overwrite the input";
        return std::nullopt;
    }

    return options;
}

int runRender (const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    // Unwinding runs the destructors, so an exception such as std::bad_alloc in the middle of a
    // render still removes the temporary file before the exit code is returned.
    try
    {
        return options.demoOutput != juce::File() ? writeDemo (options, out, err) : render (options, out, err);
    }
    catch (const std::exception& e)
    {
        err << "wavelith-render: " << e.what() << '\n';
        return failed;
    }
}

// The whole list is given up at the first malformed argument, so a caller does not get a shortened
// list whose values have moved to other options.
std::optional<juce::StringArray> argumentsFromCommandLine (int argc, const char* const* argv, juce::String& error)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
    {
        // The framework's UTF-8 decoder writes past its buffer on some malformed sequences.
        if (! juce::CharPointer_UTF8::isValidString (argv[i], std::numeric_limits<int>::max()))
        {
            error = "argument " + juce::String (i) + " is not valid UTF-8";
            return std::nullopt;
        }

        arguments.add (juce::String::fromUTF8 (argv[i]));
    }

    return arguments;
}

int renderMain (const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    juce::String error;
    bool wantsHelp = false;
    const auto options = parseCommandLine (arguments, error, wantsHelp);

    // Tested before the options: help also comes back as nullopt, and without this order -h would
    // print an empty error and return badCommandLine. The usage goes to `out` when it was asked
    // for and to `err` when it follows an error.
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
