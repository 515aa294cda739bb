// Input files reach the renderer through libsndfile (or, on Windows, the framework's readers kept
// blind to metadata), behind our own look at the chunk headers: whatever the bytes, opening and
// reading them with either reader the way the renderer does must not crash, hang or read out of
// bounds, and a reader never claims more frames than the input holds.

#include "FuzzSupport.h"
#include "render/AudioInput.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    wavelith::fuzz::initialiseFramework();
    return 0;
}

namespace
{
void openAndRead (const uint8_t* data, size_t size, wavelith::render::SampleReader sampleReader)
{
    juce::String error, warning;
    auto reader = wavelith::render::openAudioInput (std::make_unique<juce::MemoryInputStream> (data, size, false), true, error, warning, sampleReader);

    if (reader == nullptr)
    {
        if (error.isEmpty())
            wavelith::fuzz::fail ("a refused input gave no reason");

        return;
    }

    // Read as the renderer does, in blocks, bounded so that a header claiming hours stays quick.
    constexpr int blockLength = 512;
    juce::AudioBuffer<float> block ((int) reader->numChannels, blockLength);
    const auto length = juce::jmin (reader->lengthInSamples, (juce::int64) 1 << 16);

    for (juce::int64 position = 0; position < length; position += blockLength)
        reader->read (&block, 0, (int) juce::jmin ((juce::int64) blockLength, length - position), position, true, true);

    // WAV and AIFF hold plain samples, at least a byte a frame: more frames than bytes would be
    // a length taken from the header instead of the file (FLAC and Ogg say theirs in a header).
    const auto isPlainSamples = size >= 4 && (std::memcmp (data, "RIFF", 4) == 0 || std::memcmp (data, "RF64", 4) == 0
                                              || std::memcmp (data, "BW64", 4) == 0 || std::memcmp (data, "FORM", 4) == 0);

    if (isPlainSamples && reader->lengthInSamples > (juce::int64) size)
        wavelith::fuzz::fail ("a reader claims more frames than the input has bytes");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    openAndRead (data, size, wavelith::render::SampleReader::libsndfile);
    openAndRead (data, size, wavelith::render::SampleReader::framework);
    return 0;
}
