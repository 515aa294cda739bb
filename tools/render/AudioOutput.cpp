#include "render/AudioOutput.h"

#include "JuceCompat.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace wavelith::render
{
namespace
{
// The file a path ends at after following every symbolic link; the path itself when a link
// leads in a circle (opening it then fails with the system's reason).
juce::File followLinks (const juce::File& file)
{
    auto f = file;

    for (int hops = 0; hops < 40 && f.isSymbolicLink(); ++hops)
        f = f.getLinkedTarget();

    return f.isSymbolicLink() ? file : f;
}

// The framework writes a float WAV with the plain 16-byte format chunk of integer files, where
// readers expect the non-PCM form: the chunk's extension size field, and a "fact" chunk with the
// number of frames. Ahead of the format chunk it reserves a JUNK chunk (room for an RF64 header
// and an extensible chunk) that has room for both, so the header is rewritten in place: a shorter
// JUNK, the 18-byte format chunk, the fact chunk; the samples stay where they are. A header of
// any other shape (an RF64 file, whose format chunk is extensible already) is left as it is.
juce::Result completeFloatFormatChunk (const juce::File& file)
{
    constexpr int headerSize = 104, fmtAt = 72, dataAt = 96;
    juce::MemoryBlock header;

    {
        juce::FileInputStream in (file);

        if (in.failedToOpen() || in.readIntoMemoryBlock (header, headerSize) != headerSize)
            return juce::Result::ok();
    }

    const auto* h = static_cast<const char*> (header.getData());
    const auto word = [h] (int at) { return juce::ByteOrder::littleEndianInt (h + at); };
    const auto tag = [h] (int at, const char* id) { return std::memcmp (h + at, id, 4) == 0; };

    if (! (tag (0, "RIFF") && tag (8, "WAVE") && tag (12, "JUNK") && word (16) == 52 && tag (fmtAt, "fmt ") && word (fmtAt + 4) == 16
           && juce::ByteOrder::littleEndianShort (h + fmtAt + 8) == 3 && tag (dataAt, "data")))
        return juce::Result::ok();

    const auto frameSize = juce::jmax (1, (int) juce::ByteOrder::littleEndianShort (h + fmtAt + 20));

    juce::MemoryOutputStream rewritten;
    rewritten.write ("JUNK", 4);
    rewritten.writeInt (38);
    rewritten.writeRepeatedByte (0, 38);
    rewritten.write ("fmt ", 4);
    rewritten.writeInt (18);
    rewritten.write (h + fmtAt + 8, 16); // the format, as written
    rewritten.writeShort (0);            // no extension beyond it
    rewritten.write ("fact", 4);
    rewritten.writeInt (4);
    rewritten.writeInt ((int) (word (dataAt + 4) / (juce::uint32) frameSize));
    jassert (rewritten.getDataSize() == (size_t) (dataAt - 12));

    juce::FileOutputStream out (file);

    if (out.failedToOpen() || ! out.setPosition (12) || ! out.write (rewritten.getData(), rewritten.getDataSize()))
        return out.getStatus().failed() ? out.getStatus() : juce::Result::fail ("the system refused");

    out.flush();
    return out.getStatus();
}

juce::String reasonOf (const juce::Result& result)
{
    return result.failed() && result.getErrorMessage().isNotEmpty() ? result.getErrorMessage() : juce::String ("the system refused");
}
} // namespace

AudioOutput::AudioOutput (const juce::File& file)
    : target (followLinks (file)),
      temporary (target.getSiblingFile ("." + target.getFileName() + ".partial-"
                                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
{
    formats.registerBasicFormats();
    format = formats.findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        error = "cannot write " + file.getFullPathName() + ": use a .wav or .aiff file name";
    else if (target.isDirectory())
        error = "cannot write " + file.getFullPathName() + ": it is a directory";
}

AudioOutput::~AudioOutput()
{
    // The writer holds the file open, so it goes before the deletion.
    writer.reset();

    if (! finished)
        temporary.deleteFile();
}

bool AudioOutput::isUsable() const noexcept
{
    return error.isEmpty();
}

bool AudioOutput::open (double sampleRate, int numChannels, int bitDepth)
{
    if (! isUsable())
        return false;

    const auto possible = format->getPossibleBitDepths();
    const auto bits = possible.contains (bitDepth) ? bitDepth : (possible.contains (24) ? 24 : possible.getLast());

    auto file = std::make_unique<juce::FileOutputStream> (temporary);

    if (file->failedToOpen())
    {
        error = "cannot write " + target.getFullPathName() + ": " + reasonOf (file->getStatus());
        return false;
    }

    auto* opened = file.get();
    std::unique_ptr<juce::OutputStream> output (std::move (file));

    writer = compat::createWriter (*format, output, sampleRate, numChannels, bits);

    if (writer == nullptr)
    {
        error = "cannot write " + target.getFullPathName() + ": " + juce::String (bits) + "-bit " + format->getFormatName()
              + " with " + juce::String (numChannels) + " channels is not possible";
        return false;
    }

    stream = opened;
    floats = writer->isFloatingPoint();
    return true;
}

bool AudioOutput::storesFloats() const noexcept
{
    return floats;
}

bool AudioOutput::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (writer != nullptr && writer->writeFromAudioSampleBuffer (block, 0, numSamples) && stream->getStatus().wasOk())
        return true;

    error = "writing " + target.getFullPathName() + " failed: " + (stream != nullptr ? reasonOf (stream->getStatus()) : juce::String ("not open"));
    return false;
}

bool AudioOutput::commit()
{
    if (writer == nullptr)
        return false;

    // The writer's flush writes the header; a write that failed shows in the stream's status.
    writer->flush();
    stream->flush();
    auto status = stream->getStatus();
    writer.reset();
    stream = nullptr;

    if (status.wasOk() && dynamic_cast<juce::WavAudioFormat*> (format) != nullptr)
        status = completeFloatFormatChunk (temporary);

    if (status.failed())
    {
        error = "writing " + target.getFullPathName() + " failed: " + reasonOf (status);
        return false;
    }

    // A rename within the folder: the finished file replaces the old one in one step.
    std::error_code problem;
    std::filesystem::rename (std::filesystem::u8path (temporary.getFullPathName().toRawUTF8()),
                             std::filesystem::u8path (target.getFullPathName().toRawUTF8()), problem);
    finished = ! problem;

    if (! finished)
        error = "cannot write " + target.getFullPathName() + ": " + juce::String (problem.message());

    return finished;
}
} // namespace wavelith::render
