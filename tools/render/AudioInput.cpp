#include "render/AudioInput.h"

#include <sndfile.h>

#include <cstring>

namespace wavelith::render
{
namespace
{
//==============================================================================
// libsndfile reads through these, so that a file and a block in memory (the fuzzer's) are read alike.
sf_count_t streamLength (void* user) { return static_cast<juce::InputStream*> (user)->getTotalLength(); }
sf_count_t streamPosition (void* user) { return static_cast<juce::InputStream*> (user)->getPosition(); }

sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
{
    auto& stream = *static_cast<juce::InputStream*> (user);
    const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength() : 0;
    stream.setPosition (base + offset);
    return stream.getPosition();
}

sf_count_t streamRead (void* destination, sf_count_t count, void* user)
{
    return static_cast<juce::InputStream*> (user)->read (destination, (int) juce::jlimit ((sf_count_t) 0, (sf_count_t) 1 << 30, count));
}

sf_count_t streamWrite (const void*, sf_count_t, void*) { return 0; }

//==============================================================================
/** What the file's own header says, read from its chunk headers before libsndfile sees it. */
struct Header
{
    bool known = false;          // a WAV, Wave64, AIFF, FLAC or Ogg file
    bool overruns = false;       // a chunk before the audio claims more than the file holds
    juce::int64 audioBytes = -1; // what the audio chunk claims, when the format has one (WAV, RF64, AIFF)
    int formatTag = -1, channels = -1, bitsPerSample = -1; // a WAV's fmt chunk
};

Header readHeader (juce::InputStream& stream)
{
    Header header;
    const auto total = stream.getTotalLength();
    char start[16] = {};

    if (stream.read (start, 16) < 12)
        return header;

    const auto is = [&start] (int offset, const char* id) { return std::memcmp (start + offset, id, 4) == 0; };
    const auto isWav = (is (0, "RIFF") || is (0, "RF64") || is (0, "BW64")) && is (8, "WAVE");
    const auto isAiff = is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC"));
    header.known = isWav || isAiff || is (0, "riff") || is (0, "fLaC") || is (0, "OggS");

    if (! isWav && ! isAiff)
        return header;

    // Chunk headers only, bounded by the file: the first audio chunk ends the walk. Every chunk
    // before it must fit in the file: libsndfile 1.2.0 spins for ever on an RF64 whose LIST chunk
    // claims 2 GB. (The audio chunk may claim more: that is a file cut short.)
    juce::int64 largeAudioBytes = -1; // an RF64's 64-bit size, from its ds64 chunk

    for (auto position = (juce::int64) 12; position + 8 <= total;)
    {
        unsigned char chunk[8 + 26] = {}; // the header and as much of a fmt chunk as we read
        stream.setPosition (position);
        const auto got = stream.read (chunk, (int) sizeof (chunk));

        if (got < 8)
            break;

        const auto size = (juce::int64) (isWav ? juce::ByteOrder::littleEndianInt (chunk + 4) : juce::ByteOrder::bigEndianInt (chunk + 4));
        const auto id = juce::String (reinterpret_cast<const char*> (chunk), 4);

        if (id == "ds64" && got >= 8 + 16)
            largeAudioBytes = (juce::int64) juce::ByteOrder::littleEndianInt64 (chunk + 8 + 8);

        if (id == "fmt " && got >= 8 + 16)
        {
            header.formatTag = juce::ByteOrder::littleEndianShort (chunk + 8);
            header.channels = juce::ByteOrder::littleEndianShort (chunk + 8 + 2);
            header.bitsPerSample = juce::ByteOrder::littleEndianShort (chunk + 8 + 14);

            if (header.formatTag == 0xfffe && got >= 8 + 26)
                header.formatTag = juce::ByteOrder::littleEndianShort (chunk + 8 + 24); // the sub-format's first two bytes
        }

        if (id == "data")
        {
            header.audioBytes = size == 0xffffffff && largeAudioBytes >= 0 ? largeAudioBytes : size;
            break;
        }

        if (id == "SSND")
        {
            header.audioBytes = juce::jmax ((juce::int64) 0, size - 8); // after its offset and block size
            break;
        }

        if (position + 8 + size > total)
        {
            header.overruns = true;
            break;
        }

        position += 8 + size + (size & 1); // chunks are padded to even sizes
    }

    return header;
}

int bytesPerSample (int subtype)
{
    switch (subtype)
    {
        case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_ULAW: case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0; // a compressed stream (FLAC, Vorbis, Opus)
    }
}

bool isReadSampleFormat (int type, int subtype)
{
    const auto isPcm = bytesPerSample (subtype) > 0;

    switch (type)
    {
        case SF_FORMAT_WAV: case SF_FORMAT_WAVEX: case SF_FORMAT_RF64: case SF_FORMAT_W64: case SF_FORMAT_AIFF: return isPcm;
        case SF_FORMAT_FLAC: return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24;
        case SF_FORMAT_OGG: return subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS;
        default: return false;
    }
}

//==============================================================================
/** The framework's reader interface over an open libsndfile handle; it hands out floats. */
class SndfileReader final : public juce::AudioFormatReader
{
public:
    SndfileReader (std::unique_ptr<juce::InputStream> stream, SNDFILE* fileToUse, const SF_INFO& info, juce::int64 framesToRead)
        : juce::AudioFormatReader (stream.release(), "libsndfile"), file (fileToUse),
          interleaved ((size_t) info.channels * chunkFrames)
    {
        sampleRate = info.samplerate;
        numChannels = (unsigned int) info.channels;
        lengthInSamples = framesToRead;
        const auto width = bytesPerSample (info.format & SF_FORMAT_SUBMASK);
        bitsPerSample = width > 0 ? (unsigned int) (8 * width) : 24;
        usesFloatingPointData = true;
    }

    ~SndfileReader() override { sf_close (file); }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);

        if (numSamples <= 0)
            return true;

        if (sf_seek (file, startSampleInFile, SEEK_SET) != startSampleInFile)
            return false;

        const auto channels = (int) numChannels;

        for (int done = 0; done < numSamples;)
        {
            const auto wanted = juce::jmin (chunkFrames, numSamples - done);

            // A stream that ends early (a cut-off FLAC, say) fails the read: never padded with silence.
            if (sf_readf_float (file, interleaved.data(), wanted) != wanted)
                return false;

            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                {
                    auto* destination = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;
                    const auto source = juce::jmin (c, channels - 1);

                    for (int i = 0; i < wanted; ++i)
                        destination[i] = interleaved[(size_t) (i * channels + source)];
                }

            done += wanted;
        }

        return true;
    }

private:
    static constexpr int chunkFrames = 4096;
    SNDFILE* file;
    std::vector<float> interleaved;
};
} // namespace

std::unique_ptr<juce::AudioFormatReader> openAudioInput (std::unique_ptr<juce::InputStream> stream, bool allowTruncated,
                                                         juce::String& error, juce::String& warning)
{
    if (stream == nullptr)
    {
        error = "cannot open the file";
        return {};
    }

    const auto header = readHeader (*stream);

    // The framework's writers and most tools write 8 to 32-bit integers and 32 or 64-bit floats;
    // libsndfile would give a float WAV of 16-bit samples an unhelpful "internal error".
    if (header.overruns)
        error = "a chunk of the file runs past its end";
    else if (header.formatTag == 3 && header.bitsPerSample != 32 && header.bitsPerSample != 64)
        error = juce::String (header.bitsPerSample) + "-bit float samples are not supported";
    else if (header.channels == 0 || header.channels > 2)
        error = juce::String (header.channels) + " channels (mono and stereo files only)";
    else if (! header.known)
        error = "not a WAV, AIFF, FLAC or Ogg file";

    if (error.isNotEmpty() || ! stream->setPosition (0))
        return {};

    SF_VIRTUAL_IO io { streamLength, streamSeek, streamRead, streamWrite, streamPosition };
    SF_INFO info {};
    auto* file = sf_open_virtual (&io, SFM_READ, &info, stream.get());

    if (file == nullptr)
    {
        error = "not an audio file we can read (" + juce::String (sf_strerror (nullptr)).trimCharactersAtEnd (".") + ")";
        return {};
    }

    // The reader owns the handle (and closes it) from here on.
    const auto subtype = info.format & SF_FORMAT_SUBMASK;
    const auto width = bytesPerSample (subtype) * info.channels;
    auto reader = std::make_unique<SndfileReader> (std::move (stream), file, info, (juce::int64) info.frames);

    if (! isReadSampleFormat (info.format & SF_FORMAT_TYPEMASK, subtype))
        error = "its sample format is not one we read (integers of 8 to 32 bits, 32 or 64-bit floats, FLAC, Vorbis, Opus)";
    else if (info.channels < 1 || info.channels > 2)
        error = juce::String (info.channels) + " channels (mono and stereo files only)";
    // An hour at the highest rate is far beyond any sensible input; a header claiming more is broken.
    else if (info.samplerate < 8000 || info.samplerate > 768000 || info.frames < 0 || info.frames > (sf_count_t) 768000 * 3600)
        error = "unsupported sample rate or length";

    if (error.isNotEmpty())
        return {};

    // libsndfile holds what is there; the audio chunk's own size says what was meant to be.
    const auto held = (juce::int64) info.frames;
    const auto promised = header.audioBytes >= 0 && width > 0 ? juce::jmax (held, header.audioBytes / width) : held;
    const auto counts = "the header promises " + juce::String (promised) + " frames, the file holds " + juce::String (held);

    if (held == 0)
    {
        error = promised > 0 ? "it is cut short: " + counts : "it holds no audio";
        return {};
    }

    if (promised > held)
    {
        if (! allowTruncated)
        {
            error = "it is cut short: " + counts + " (--allow-truncated renders those)";
            return {};
        }

        warning = "it is cut short: " + counts + "; rendering those " + juce::String (held);
    }

    return reader;
}
} // namespace wavelith::render
