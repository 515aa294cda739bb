#pragma once

#include "render/InputHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace wavelith::render
{
/** A reader over an input's samples, with the frames the file holds and the bytes a frame takes
    (0 for a compressed stream); the checks on what it found are the caller's. */
struct OpenedSamples
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 held = 0;
    int frameBytes = 0;
};

#if WAVELITH_HAVE_LIBSNDFILE
/** Reads any WAV, RF64, Wave64, AIFF, FLAC or Ogg file with libsndfile, which reads no metadata. */
OpenedSamples openWithLibsndfile (std::unique_ptr<juce::InputStream> stream, juce::String& error);
#endif

/** Reads WAV, RF64 and AIFF with the framework's readers, shown the file through a
    MetadataBlindStream; the frames held are the chunk walk's, never the reader's own guess. */
OpenedSamples openWithFramework (std::unique_ptr<juce::InputStream> stream, const InputHeader& header, juce::String& error);
} // namespace wavelith::render
