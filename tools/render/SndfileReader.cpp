/*
 * Opens an audio stream with libsndfile and presents it as a juce::AudioFormatReader that delivers
 * floats. libsndfile reaches the bytes only through the stream callbacks, which take the
 * juce::InputStream as their user pointer, so that stream has to outlive the handle.
 * openWithLibsndfile opens the handle, gives both to an SndfileReader and then judges the format,
 * so a refused file is closed by the reader's destruction. Later reads seek, fetch interleaved
 * frames in chunks and split them into the caller's channels.
 */
#include "render/SampleReaders.h"

#include <sndfile.h>

namespace wavelith::render
{
namespace
{
//==============================================================================
// libsndfile reads through these, so that a file and a block in memory (the fuzzer's) are read alike.
sf_count_t streamLength (void* user) { return static_cast<juce::InputStream*> (user)->getTotalLength(); }
sf_count_t streamPosition (void* user) { return static_cast<juce::InputStream*> (user)->getPosition(); }

// Turns the three whence modes into an absolute position: offset -10 from SEEK_END in a 100-byte
// stream becomes 90. The result is where the stream really ended up, not the position asked for.
sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
{
    auto& stream = *static_cast<juce::InputStream*> (user);
    const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength() : 0;
    stream.setPosition (base + offset);
    return stream.getPosition();
}

sf_count_t streamRead (void* destination, sf_count_t count, void* user)
{
    // InputStream::read takes an int while count is 64-bit, so the clamp to 0..2^30 keeps the cast
    // from overflowing.
    return static_cast<juce::InputStream*> (user)->read (destination, (int) juce::jlimit ((sf_count_t) 0, (sf_count_t) 1 << 30, count));
}

// The handle is opened with SFM_READ, so this only fills its slot in the callback table.
sf_count_t streamWrite (const void*, sf_count_t, void*) { return 0; }

// A result of 0 also serves as a mark: isReadSampleFormat refuses such a subtype in the WAV and
// AIFF family, and the reader reports 24 bits for it.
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
    // The base class takes the released stream and deletes it in its own destructor. The buffer
    // holds one full chunk, 2 * 4096 = 8192 floats for stereo.
    SndfileReader (std::unique_ptr<juce::InputStream> stream, SNDFILE* fileToUse, const SF_INFO& info, juce::int64 framesToRead)
        : juce::AudioFormatReader (stream.release(), "libsndfile"), file (fileToUse),
          interleaved ((size_t) info.channels * chunkFrames)
    {
        sampleRate = info.samplerate;
        numChannels = (unsigned int) info.channels;
        lengthInSamples = framesToRead;
        const auto width = bytesPerSample (info.format & SF_FORMAT_SUBMASK);
        bitsPerSample = width > 0 ? (unsigned int) (8 * width) : 24;
        // Tells callers that the int buffers passed to readSamples hold 32-bit floats, whatever
        // bitsPerSample says about the source.
        usesFloatingPointData = true;
    }

    // Runs before the base destructor deletes the stream, so the callbacks still have a live
    // stream while the handle closes.
    ~SndfileReader() override { sf_close (file); }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Cuts numSamples, taken by reference, to what the file still has: with 1000 frames, a
        // read of 200 from 900 becomes 100 and the rest is silence. A start at or past the end
        // leaves 0 or less, which counts as success.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);

        if (numSamples <= 0)
            return true;

        if (sf_seek (file, startSampleInFile, SEEK_SET) != startSampleInFile)
            return false;

        const auto channels = (int) numChannels;

        for (int done = 0; done < numSamples;)
        {
            // A request for 10000 frames is read as 4096, 4096 and 1808.
            const auto wanted = juce::jmin (chunkFrames, numSamples - done);

            // A stream that ends early (a cut-off FLAC, say) fails the read: never padded with silence.
            if (sf_readf_float (file, interleaved.data(), wanted) != wanted)
                return false;

            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                {
                    auto* destination = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;
                    // Channels beyond the file's own repeat its last one, so a mono file fills
                    // both sides of a stereo request.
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

OpenedSamples openWithLibsndfile (std::unique_ptr<juce::InputStream> stream, juce::String& error)
{
    // The entries are positional: length, seek, read, write, tell.
    SF_VIRTUAL_IO io { streamLength, streamSeek, streamRead, streamWrite, streamPosition };
    SF_INFO info {};
    // libsndfile keeps this raw pointer. Moving the unique_ptr into the reader later does not move
    // the stream itself, so the pointer stays valid.
    auto* file = sf_open_virtual (&io, SFM_READ, &info, stream.get());

    if (file == nullptr)
    {
        // There is no handle after a failed open, and sf_strerror takes null to mean the error of
        // that last attempt.
        error = "not an audio file we can read (" + juce::String (sf_strerror (nullptr)).trimCharactersAtEnd (".") + ")";
        return {};
    }

    // The reader owns the handle (and closes it) from here on.
    const auto subtype = info.format & SF_FORMAT_SUBMASK;
    // Bytes per frame are width times channels, so 24-bit stereo gives 3 * 2 = 6.
    OpenedSamples opened { std::make_unique<SndfileReader> (std::move (stream), file, info, (juce::int64) info.frames),
                           (juce::int64) info.frames, bytesPerSample (subtype) * info.channels };

    if (! isReadSampleFormat (info.format & SF_FORMAT_TYPEMASK, subtype))
    {
        error = "its sample format is not one we read (integers of 8 to 32 bits, 32 or 64-bit floats, FLAC, Vorbis, Opus)";
        return {};
    }

    return opened;
}
} // namespace wavelith::render
