#include "render/MetadataBlindStream.h"

#include <algorithm>

namespace wavelith::render
{
MetadataBlindStream::MetadataBlindStream (std::unique_ptr<juce::InputStream> sourceToUse, const InputHeader& header)
    : source (std::move (sourceToUse)), renamed (header.unusedChunks), length (juce::jmax ((juce::int64) 0, header.audioEnd))
{
    // The shown file ends with its audio chunk, and every size says so: the readers trust the
    // sizes (and would parse the samples past a short one as chunks), libsndfile does not.
    const auto le = [this] (juce::int64 at, juce::uint64 value, int size)
    {
        Patch patch { at, {}, size };

        for (int i = 0; i < size; ++i)
            patch.bytes[i] = (char) ((value >> (8 * i)) & 0xff);

        patches.push_back (patch);
    };
    const auto be32 = [this] (juce::int64 at, juce::uint32 value)
    {
        patches.push_back ({ at, { (char) (value >> 24), (char) ((value >> 16) & 0xff), (char) ((value >> 8) & 0xff), (char) (value & 0xff) }, 4 });
    };

    const auto outerSize = (juce::uint64) juce::jmax ((juce::int64) 0, length - 8);
    const auto audioSize = (juce::uint64) juce::jmax ((juce::int64) 0, length - header.audioChunk - 8);

    if (header.isAiff)
    {
        // Sizes over 2 GB read as negative there.
        be32 (4, (juce::uint32) juce::jmin (outerSize, (juce::uint64) 0x7fffffff));
        be32 (header.audioChunk + 4, (juce::uint32) juce::jmin (audioSize, (juce::uint64) 0x7fffffff));
    }
    else if (header.ds64Start >= 0)
    {
        // An RF64's sizes are in its ds64 chunk; the 32-bit ones say so.
        le (header.ds64Start + 8, outerSize, 8);
        le (header.ds64Start + 16, audioSize, 8);
        le (header.audioChunk + 4, 0xffffffff, 4);
    }
    else
    {
        le (4, juce::jmin (outerSize, (juce::uint64) 0xffffffff), 4);
        le (header.audioChunk + 4, juce::jmin (audioSize, (juce::uint64) 0xffffffff), 4);
    }

    if (header.isBw64)
        patches.push_back ({ 0, { 'R', 'F', '6', '4' }, 4 });
}

bool MetadataBlindStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64) 0, length, newPosition);
    return true;
}

int MetadataBlindStream::read (void* destination, int maxBytes)
{
    const auto wanted = (int) juce::jmin ((juce::int64) juce::jmax (0, maxBytes), length - position);

    if (wanted <= 0 || ! source->setPosition (position))
        return 0;

    auto* bytes = static_cast<char*> (destination);
    const auto got = juce::jmax (0, source->read (bytes, wanted));

    // Each renamed ID and patched size may lie partly in this block.
    const auto overwrite = [&] (juce::int64 at, const char* replacement, int size)
    {
        for (int i = 0; i < size; ++i)
            if (at + i >= position && at + i < position + got)
                bytes[at + i - position] = replacement[i];
    };

    for (const auto& patch : patches)
        overwrite (patch.at, patch.bytes, patch.size);

    // The walk found them in order; a file of many tiny chunks must not cost a scan per read.
    for (auto at = std::lower_bound (renamed.begin(), renamed.end(), position - 3); at != renamed.end() && *at < position + got; ++at)
        overwrite (*at, "JUNK", 4);

    position += got;
    return got;
}
} // namespace wavelith::render
