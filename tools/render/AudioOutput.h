#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace wavelith::render
{
/**
    A WAV or AIFF file the renderer writes, which appears at its path only when it is complete.

    The samples go to a hidden file next to the target; commit() moves it into place, and the
    destructor deletes it when the file was not committed, so that a failed or interrupted run
    leaves nothing behind. An output path that is a symbolic link writes the file the link
    points to (the link stays); a directory is refused. Each failing call leaves its reason in
    getError(), with the system's reason where the system refused.

    Float WAV files carry the format chunk's extension field and the "fact" chunk that readers
    expect of a format other than integer PCM.
*/
class AudioOutput
{
public:
    /** An output to `file`; nothing is created before open(). */
    explicit AudioOutput (const juce::File& file);

    /** Deletes the unfinished file unless commit() succeeded. */
    ~AudioOutput();

    /** False when the path cannot take the output at all: a format we cannot write, or a
        directory (getError() says which).
    */
    bool isUsable() const noexcept;

    /** Creates the hidden file and its writer; `bitDepth` is used when the format offers it,
        24 bits (or the format's deepest) otherwise.
    */
    bool open (double sampleRate, int numChannels, int bitDepth);

    /** The file written: the path given, or the file its links lead to. */
    const juce::File& getTargetFile() const noexcept { return target; }

    /** True when the open file stores floats: nothing clips in it. */
    bool storesFloats() const noexcept;

    /** Appends the first `numSamples` of `block`. */
    bool write (const juce::AudioBuffer<float>& block, int numSamples);

    /** Finishes the file and moves it to its path. */
    bool commit();

    /** Why the last failing call failed, as "cannot write <path>: <reason>" or
        "writing <path> failed: <reason>".
    */
    const juce::String& getError() const noexcept { return error; }

private:
    juce::File target, temporary;
    juce::AudioFormatManager formats;
    juce::AudioFormat* format = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by the writer
    juce::String error;
    bool finished = false, floats = false;

    JUCE_DECLARE_NON_COPYABLE (AudioOutput)
};
} // namespace wavelith::render
