#include "render/AudioInput.h"

namespace wavelith::render
{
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

    if (total < 12 || stream.read (header, 12) != 12)
        return true; // too short to be anything: the readers refuse it themselves

    const auto id = juce::String (header, 4);
    const auto isRiff = id == "RIFF";
    const auto isAiff = id == "FORM";

    if (! isRiff && ! isAiff)
        return true; // RF64 and the rest: nothing we know to check

    for (auto position = (juce::int64) 12; position + 8 <= total;)
    {
        char chunk[8];
        stream.setPosition (position);

        if (stream.read (chunk, 8) != 8)
            break;

        const auto chunkID = juce::String (chunk, 4);
        const auto size = (juce::int64) (isRiff ? juce::ByteOrder::littleEndianInt (chunk + 4)
                                                : juce::ByteOrder::bigEndianInt (chunk + 4));
        const auto isAudio = chunkID == "data" || chunkID == "SSND";

        if (! isAudio && position + 8 + size > total)
            return false;

        if (isAiff && (chunkID == "MARK" || chunkID == "COMT"))
        {
            unsigned char count[2] = {};

            if (size < 2 || stream.read (count, 2) != 2)
                return false;

            if (2 + 8 * (juce::int64) ((count[0] << 8) | count[1]) > size)
                return false;
        }

        position += 8 + size + (size & 1); // chunks are padded to even sizes
    }

    return true;
}
} // namespace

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

    if (! wellFormed || ! stream->setPosition (0))
    {
        error = "a chunk of the file runs past its end";
        return {};
    }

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
        error = "unsupported sample rate or length";
        return {};
    }

    return reader;
}
} // namespace wavelith::render
