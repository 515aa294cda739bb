/*
 * Opens a WAV or AIFF stream with the framework's own readers, working from the header that was
 * walked beforehand. Whatever the header alone can rule out is refused first, with the reason in
 * `error` and an empty result. The stream then goes into a MetadataBlindStream, the matching
 * format builds a reader on that, and the frame count comes from the header's audio range.
 */
#include "render/MetadataBlindStream.h"
#include "render/SampleReaders.h"

namespace wavelith::render
{
OpenedSamples openWithFramework (std::unique_ptr<juce::InputStream> stream, const InputHeader& header, juce::String& error)
{
    if (! header.isWav && ! header.isAiff)
    {
        error = "Wave64, FLAC and Ogg files are not read on Windows (convert it to WAV or AIFF)";
        return {};
    }

    // (A data chunk before its format is none, as libsndfile sees it.)
    if (header.audioStart < 0 || (header.isWav && header.formatTag < 0))
    {
        error = juce::String ("not an audio file we can read (no '") + (header.isWav ? "data" : "SSND") + "' chunk)";
        return {};
    }

    // The framework's WAV reader has no 64-bit float samples.
    if (header.formatTag == 3 && header.bitsPerSample == 64)
    {
        error = "64-bit float samples are not read on Windows";
        return {};
    }

    auto blind = std::make_unique<MetadataBlindStream> (std::move (stream), header);
    std::unique_ptr<juce::AudioFormat> format;

    if (header.isWav)
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::AiffAudioFormat>();

    OpenedSamples opened;
    // The `true` makes the format delete the stream if no reader comes of it, so releasing it here
    // leaks nothing.
    opened.reader.reset (format->createReaderFor (blind.release(), true));

    if (opened.reader == nullptr || opened.reader->numChannels < 1 || opened.reader->bitsPerSample % 8 != 0
        || opened.reader->bitsPerSample < 8 || opened.reader->bitsPerSample > 32)
    {
        opened.reader = nullptr;
        error = "its sample format is not one we read (integers of 8 to 32 bits, 32-bit floats)";
        return {};
    }

    // Stereo at 24 bits is 6 bytes a frame, so 605 bytes of audio hold 100 frames: the division
    // drops a partial last one.
    opened.frameBytes = (int) (opened.reader->numChannels * opened.reader->bitsPerSample / 8);
    opened.held = (header.audioEnd - header.audioStart) / opened.frameBytes;
    opened.reader->lengthInSamples = opened.held; // what its own header says may be more
    return opened;
}
} // namespace wavelith::render
