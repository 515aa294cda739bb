#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace wavelith::render
{
/** Opens an audio input the way the renderer does: a WAV or AIFF stream the framework's readers
    understand, with one or two channels, a sample rate from 8 to 768 kHz and a sane length.

    Before any reader sees the stream, its chunks are checked against the file's size: the
    framework's readers trust the sizes and counts that chunks claim, and a small file claiming
    much would make them allocate gigabytes or loop for hours.

    @returns the reader, or null with the reason in `error`
*/
std::unique_ptr<juce::AudioFormatReader> openAudioInput (juce::AudioFormatManager& formats,
                                                         std::unique_ptr<juce::InputStream> stream,
                                                         juce::String& error);
} // namespace wavelith::render
