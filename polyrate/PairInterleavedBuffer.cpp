/*
 * Stores channels two by two, each pair in one array where the two samples of a frame lie side by
 * side, and converts to and from separate channel arrays. Each pair array holds 2 * numFrames
 * doubles, and the capacity, counted in frames, only grows. An odd last channel occupies the first
 * lane of its pair and leaves the second spare.
 */
#include "polyrate/PairInterleavedBuffer.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define POLYRATE_INTERLEAVE_SSE2 1
#endif

namespace polyrate
{
PairInterleavedBuffer::PairInterleavedBuffer()
{
    setNumChannels (2);
}

void PairInterleavedBuffer::setNumChannels (std::uint32_t n)
{
    if (n == numChannels)
        return;

    numChannels = n;
    const auto oldCount = pairs.size();
    // Rounds up: 3 channels take 2 pairs, and going from 3 to 4 adds none.
    pairs.resize ((n + 1) / 2);

    // New pairs get room for the whole capacity at once, so that a later setNumSamples within the
    // capacity never allocates, whatever order channels and capacity were set in.
    for (auto i = oldCount; i < pairs.size(); ++i)
        pairs[i].reserve (2 * (std::size_t) capacity);

    // Gives new pairs their frames of zeros; pairs that were already there keep their values.
    setNumSamples (numFrames);
}

void PairInterleavedBuffer::reserve (std::uint32_t c)
{
    if (capacity >= c)
        return;

    // Growing can move the arrays, so pointers taken from getPair before are then no longer valid.
    capacity = c;

    for (auto& pair : pairs)
        pair.reserve (2 * (std::size_t) c);
}

void PairInterleavedBuffer::setNumSamples (std::uint32_t m)
{
    numFrames = m;
    // Shrinking keeps the storage. Frames that come back when the length grows again are 0.0, not
    // their old values.
    reserve (m);

    for (auto& pair : pairs)
        pair.resize (2 * (std::size_t) m, 0.0);
}

void PairInterleavedBuffer::fill (double x) noexcept
{
    for (auto& pair : pairs)
        std::fill (pair.begin(), pair.end(), x);
}

bool PairInterleavedBuffer::interleave (const double* const* channelData, std::uint32_t channelCount,
                                        std::uint32_t frames) noexcept
{
    // The copy of a lone last channel writes only the first lane, so the buffer is zeroed
    // beforehand to silence the other.
    if ((channelCount & 1) != 0)
        fill (0.0);

    if (pairs.empty() || channelCount == 0)
        return false;

    const auto numPairsToCopy = std::min<std::uint32_t> ((channelCount + 1) / 2, getNumPairs());

    for (std::uint32_t p = 0; p < numPairsToCopy; ++p)
    {
        auto* destination = pairs[p].data();
        const auto* left = channelData[2 * p];

        if (2 * p + 1 < channelCount)
        {
            const auto* right = channelData[2 * p + 1];
            std::uint32_t j = 0;

           #if POLYRATE_INTERLEAVE_SSE2
            // Two frames per step: the compiler does not vectorise the plain loop.
            for (; j + 2 <= frames; j += 2)
            {
                // Turns l0 l1 and r0 r1 into l0 r0 and l1 r1. The caller's arrays may have any
                // alignment, but the stores need 16-byte-aligned pair arrays.
                const auto l = _mm_loadu_pd (left + j);
                const auto r = _mm_loadu_pd (right + j);
                _mm_store_pd (destination + 2 * j, _mm_unpacklo_pd (l, r));
                _mm_store_pd (destination + 2 * j + 2, _mm_unpackhi_pd (l, r));
            }
           #endif

            // Takes the last frame of an odd count, or all frames without SSE2.
            for (; j < frames; ++j)
            {
                destination[2 * j] = left[j];
                destination[2 * j + 1] = right[j];
            }
        }
        else
        {
            for (std::uint32_t j = 0; j < frames; ++j)
                destination[2 * j] = left[j];
        }
    }

    // False means channels were dropped: 4 channels into a single pair copy the first two.
    return getNumPairs() >= (channelCount + 1) / 2;
}

bool PairInterleavedBuffer::deinterleave (double* const* channelData, std::uint32_t channelCount,
                                          std::uint32_t frames) const noexcept
{
    // Unlike interleave, this refuses a request it cannot meet in full and writes nothing.
    if (numChannels < channelCount || numFrames < frames || channelCount == 0)
        return false;

    std::uint32_t c = 0;

   #if POLYRATE_INTERLEAVE_SSE2
    // Whole pairs two frames per step, as in interleave.
    for (; c + 2 <= channelCount; c += 2)
    {
        const auto* source = pairs[c / 2].data();
        auto* left = channelData[c];
        auto* right = channelData[c + 1];
        std::uint32_t j = 0;

        for (; j + 2 <= frames; j += 2)
        {
            const auto first = _mm_load_pd (source + 2 * j);
            const auto second = _mm_load_pd (source + 2 * j + 2);
            _mm_storeu_pd (left + j, _mm_unpacklo_pd (first, second));
            _mm_storeu_pd (right + j, _mm_unpackhi_pd (first, second));
        }

        for (; j < frames; ++j)
        {
            left[j] = source[2 * j];
            right[j] = source[2 * j + 1];
        }
    }
   #endif

    for (; c < channelCount; ++c)
    {
        // Handles an odd last channel, or every channel without SSE2. Channel 3 starts at the
        // second double of pair 1 and then takes every other value.
        const auto* source = pairs[c / 2].data() + (c & 1);
        auto* destination = channelData[c];

        for (std::uint32_t j = 0; j < frames; ++j)
            destination[j] = source[2 * j];
    }

    return true;
}
} // namespace polyrate
