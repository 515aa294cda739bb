/*
 * Writes audio under a temporary name and renames it once it is complete. The constructor picks
 * the format from the extension, then the calls go open(), write() for each block and commit().
 */
#include "render/AudioOutput.h"

#include "JuceCompat.h"

namespace wavelith::render
{
AudioOutput::AudioOutput (const juce::File& file)
    : target (file),
      temporary (file.getSiblingFile ("." + file.getFileName() + ".partial-"
                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
{
    formats.registerBasicFormats();
    format = formats.findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        error = "cannot write " + target.getFullPathName() + ": use a .wav or .aiff file name";
}

AudioOutput::~AudioOutput()
{
    // The writer holds the file open, so it goes before the deletion.
    writer.reset();

    if (! finished)
        temporary.deleteFile();
}

bool AudioOutput::hasKnownFormat() const noexcept
{
    return format != nullptr;
}

bool AudioOutput::open (double sampleRate, int numChannels, int bitDepth)
{
    if (format == nullptr)
        return false;

    const auto possible = format->getPossibleBitDepths();
    // Where 16, 24 and 32 bits are offered, a request for 20 gives 24.
    const auto bits = possible.contains (bitDepth) ? bitDepth : (possible.contains (24) ? 24 : possible.getLast());

    std::unique_ptr<juce::OutputStream> stream (temporary.createOutputStream());

    if (stream != nullptr)
        writer = compat::createWriter (*format, stream, sampleRate, numChannels, bits);

    if (writer == nullptr)
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }

    return true;
}

bool AudioOutput::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    // Without a successful open(), or after commit(), there is no writer and the call fails.
    if (writer != nullptr && writer->writeFromAudioSampleBuffer (block, 0, numSamples))
        return true;

    error = "writing " + target.getFullPathName() + " failed";
    return false;
}

bool AudioOutput::commit()
{
    writer.reset(); // flushes and closes the file
    // If the move fails, `finished` stays false and the destructor removes the temporary file.
    finished = temporary.moveFileTo (target);

    if (! finished)
        error = "cannot write " + target.getFullPathName();

    return finished;
}
} // namespace wavelith::render
