#include "render/AudioInput.h"

#include "render/InputHeader.h"
#include "render/SampleReaders.h"

namespace wavelith::render
{
SampleReader defaultSampleReader()
{
#if WAVELITH_HAVE_LIBSNDFILE
    // The tests run the renderer with the Windows reader too, so that it is tried on every build.
    if (juce::SystemStats::getEnvironmentVariable ("WAVELITH_INPUT_READER", {}) != "framework")
        return SampleReader::libsndfile;
#endif
    return SampleReader::framework;
}

std::unique_ptr<juce::AudioFormatReader> openAudioInput (std::unique_ptr<juce::InputStream> stream, bool allowTruncated,
                                                         juce::String& error, juce::String& warning, SampleReader sampleReader)
{
    if (stream == nullptr)
    {
        error = "cannot open the file";
        return {};
    }

    const auto header = readInputHeader (*stream);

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

#if WAVELITH_HAVE_LIBSNDFILE
    auto opened = sampleReader == SampleReader::libsndfile ? openWithLibsndfile (std::move (stream), error)
                                                           : openWithFramework (std::move (stream), header, error);
#else
    juce::ignoreUnused (sampleReader);
    auto opened = openWithFramework (std::move (stream), header, error);
#endif

    if (error.isNotEmpty() || opened.reader == nullptr)
    {
        if (error.isEmpty())
            error = "not an audio file we can read";

        return {};
    }

    const auto& reader = *opened.reader;

    if (reader.numChannels < 1 || reader.numChannels > 2)
        error = juce::String (reader.numChannels) + " channels (mono and stereo files only)";
    // An hour at the highest rate is far beyond any sensible input; a header claiming more is broken.
    else if (reader.sampleRate < 8000 || reader.sampleRate > 768000 || opened.held < 0 || opened.held > (juce::int64) 768000 * 3600)
        error = "unsupported sample rate or length";

    if (error.isNotEmpty())
        return {};

    // The reader holds what is there; the audio chunk's own size says what was meant to be.
    const auto held = opened.held;
    const auto promised = header.audioBytes >= 0 && opened.frameBytes > 0 ? juce::jmax (held, header.audioBytes / opened.frameBytes) : held;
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

    return std::move (opened.reader);
}
} // namespace wavelith::render
