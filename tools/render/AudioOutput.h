#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace wavelith::render
{
/**
    A WAV or AIFF file the renderer writes, which appears at its path only when it is complete.

    The samples go to a hidden file next to the target; commit() moves it into place, and the
    destructor deletes it when the file was not committed, so that a failed or interrupted run
    leaves nothing behind. Each failing call leaves its reason in getError().
*/
class AudioOutput
{
public:
    /** An output to `file`; nothing is created before open(). */
    explicit AudioOutput (const juce::File& file);

    /** Deletes the unfinished file unless commit() succeeded. */
    ~AudioOutput();

    /** False when the file name asks for a format we cannot write (getError() says so). */
    bool hasKnownFormat() const noexcept;

    /** Creates the hidden file and its writer; `bitDepth` is used when the format offers it,
        24 bits (or the format's deepest) otherwise.
    */
    bool open (double sampleRate, int numChannels, int bitDepth);

    /** Appends the first `numSamples` of `block`. */
    bool write (const juce::AudioBuffer<float>& block, int numSamples);

    /** Finishes the file and moves it to its path. */
    bool commit();

    /** Why the last failing call failed, as "cannot write <path>..." or "writing <path> failed". */
    const juce::String& getError() const noexcept { return error; }

private:
    juce::File target, temporary;
    juce::AudioFormatManager formats;
    juce::AudioFormat* format = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::String error;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (AudioOutput)
};
} // namespace wavelith::render
