// Input files reach the renderer through the framework's WAV and AIFF readers: whatever the
// bytes, opening and reading them the way the renderer does must not crash or read out of bounds.

#include "FuzzSupport.h"
#include "render/AudioInput.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    wavelith::fuzz::initialiseFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::String error;
    auto reader = wavelith::render::openAudioInput (formats, std::make_unique<juce::MemoryInputStream> (data, size, false), error);

    if (reader == nullptr)
    {
        if (error.isEmpty())
            wavelith::fuzz::fail ("a refused input gave no reason");

        return 0;
    }

    // Read as the renderer does, in blocks, bounded so that a header claiming hours stays quick.
    constexpr int blockLength = 512;
    juce::AudioBuffer<float> block ((int) reader->numChannels, blockLength);
    const auto length = juce::jmin (reader->lengthInSamples, (juce::int64) 1 << 16);

    for (juce::int64 position = 0; position < length; position += blockLength)
        reader->read (&block, 0, (int) juce::jmin ((juce::int64) blockLength, length - position), position, true, true);

    return 0;
}
