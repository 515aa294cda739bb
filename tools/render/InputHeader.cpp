#include "render/InputHeader.h"

#include <cstring>

namespace wavelith::render
{
InputHeader readInputHeader (juce::InputStream& stream)
{
    InputHeader header;
    const auto total = stream.getTotalLength();
    char start[16] = {};

    if (stream.read (start, 16) < 12)
        return header;

    const auto is = [&start] (int offset, const char* id) { return std::memcmp (start + offset, id, 4) == 0; };
    const auto isWav = (is (0, "RIFF") || is (0, "RF64") || is (0, "BW64")) && is (8, "WAVE");
    const auto isAiff = is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC"));
    header.known = isWav || isAiff || is (0, "riff") || is (0, "fLaC") || is (0, "OggS");
    header.isWav = isWav;
    header.isAiff = isAiff;
    header.isBw64 = isWav && is (0, "BW64");

    if (! isWav && ! isAiff)
        return header;

    // Chunk headers only, bounded by the file: the first audio chunk ends the walk. Every chunk
    // before it must fit in the file: libsndfile 1.2.0 spins for ever on an RF64 whose LIST chunk
    // claims 2 GB. (The audio chunk may claim more: that is a file cut short.)
    juce::int64 largeAudioBytes = -1; // an RF64's 64-bit size, from its ds64 chunk
    juce::int64 claimedEnd = -1;      // where the audio chunk says it ends

    for (auto position = (juce::int64) 12; position + 8 <= total;)
    {
        unsigned char chunk[8 + 26] = {}; // the header and as much of a fmt chunk as we read
        stream.setPosition (position);
        const auto got = stream.read (chunk, (int) sizeof (chunk));

        if (got < 8)
            break;

        const auto size = (juce::int64) (isWav ? juce::ByteOrder::littleEndianInt (chunk + 4) : juce::ByteOrder::bigEndianInt (chunk + 4));
        const auto id = juce::String (reinterpret_cast<const char*> (chunk), 4);

        if (id == "ds64" && got >= 8 + 16)
        {
            largeAudioBytes = (juce::int64) juce::ByteOrder::littleEndianInt64 (chunk + 8 + 8);
            header.ds64Start = position;
        }

        if (id == "fmt " && got >= 8 + 16)
        {
            header.formatTag = juce::ByteOrder::littleEndianShort (chunk + 8);
            header.channels = juce::ByteOrder::littleEndianShort (chunk + 8 + 2);
            header.bitsPerSample = juce::ByteOrder::littleEndianShort (chunk + 8 + 14);

            if (header.formatTag == 0xfffe && got >= 8 + 26)
                header.formatTag = juce::ByteOrder::littleEndianShort (chunk + 8 + 24); // the sub-format's first two bytes
        }

        if (isWav && id == "data")
        {
            header.audioBytes = size == 0xffffffff && largeAudioBytes >= 0 ? largeAudioBytes : size;
            header.audioChunk = position;
            header.audioStart = position + 8;
            claimedEnd = header.audioBytes >= 0 && header.audioBytes <= total ? header.audioStart + header.audioBytes : total;
            break;
        }

        if (isAiff && id == "SSND")
        {
            header.audioBytes = juce::jmax ((juce::int64) 0, size - 8); // after its offset and block size
            header.audioChunk = position;
            header.audioStart = position + 16 + (got >= 12 ? (juce::int64) juce::ByteOrder::bigEndianInt (chunk + 8) : 0);
            claimedEnd = position + 8 + size;
            break;
        }

        if (position + 8 + size > total)
        {
            header.overruns = true;
            break;
        }

        const auto needed = isWav ? id == "fmt " || id == "ds64" : id == "COMM";

        if (! needed)
            header.unusedChunks.push_back (position);

        position += 8 + size + (size & 1); // chunks are padded to even sizes
    }

    if (header.audioStart >= 0)
    {
        header.audioEnd = juce::jmin (claimedEnd, total);
        header.audioStart = juce::jmin (header.audioStart, header.audioEnd); // an AIFF offset past the end holds nothing
    }

    return header;
}
} // namespace wavelith::render
