#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace wavelith::render
{
enum class SampleReader { libsndfile, framework };

/** libsndfile where the build has it, unless WAVELITH_INPUT_READER=framework asks for the other. */
SampleReader defaultSampleReader();

/** Opens an audio input the way the renderer does: WAV (also RF64 and Wave64), AIFF, FLAC or
    Ogg, with one or two channels, a sample rate from 8 to 768 kHz and a sane length.

    The samples are read with libsndfile, which reads no metadata the renderer has no use for
    (the framework's readers parse every XML and marker chunk, and hostile ones make them hang,
    overflow their stack or read past their buffers) and clamps every size to the file. Where
    there is no libsndfile (Windows), WAV, RF64 and AIFF are read with the framework's readers
    kept blind to that metadata (MetadataBlindStream); FLAC, Ogg and Wave64 are refused there.

    A file whose header promises more frames than it holds is refused, naming both counts,
    unless `allowTruncated` is set: then the reader holds exactly the frames that are there,
    and `warning` says what was cut. Nothing is ever padded with silence.

    @returns the reader (its samples as floats), or null with the reason in `error`
*/
std::unique_ptr<juce::AudioFormatReader> openAudioInput (std::unique_ptr<juce::InputStream> stream, bool allowTruncated,
                                                         juce::String& error, juce::String& warning,
                                                         SampleReader sampleReader = defaultSampleReader());
} // namespace wavelith::render
