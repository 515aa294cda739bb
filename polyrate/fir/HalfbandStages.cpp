/*
 * Runs the half-band 2x stages on streams that arrive in chunks of varying length. Each stage
 * keeps the last 2 * halfLength - 1 samples in front of the new ones in one contiguous buffer, so
 * the kernels can read backwards across the chunk boundary without a special case. After the
 * kernel has run, the tail of the buffer moves to the front as the next call's history. The down
 * stage also carries an unpaired sample over, so how a stream is cut into chunks does not change
 * its output.
 */
#include "polyrate/fir/HalfbandStages.h"

#include "polyrate/fir/FilterDesign.h"

#include <algorithm>
#include <cstring>

namespace polyrate::fir
{
namespace
{
AlignedVector<double> evenHalfTaps (std::uint32_t stage, double gain)
{
    // Only the first half of the even taps is kept, since the kernels fold the symmetric sum and
    // treat the centre tap separately.
    const auto filter = FilterDesign::halfband (stage);
    const auto halfLength = FilterDesign::halfbandHalfLength (stage);
    AlignedVector<double> taps (halfLength);

    for (std::uint32_t q = 0; q < halfLength; ++q)
        taps[q] = gain * filter[2 * q];

    return taps;
}
} // namespace

//==============================================================================
HalfbandUpStage::HalfbandUpStage (std::uint32_t stage, std::uint32_t maxChunkToUse, const KernelSet& kernelsToUse)
    : kernels (&kernelsToUse),
      halfLength (FilterDesign::halfbandHalfLength (stage)),
      maxChunk (maxChunkToUse),
      taps (evenHalfTaps (stage, 2.0)),
      samples (2 * halfLength - 1 + maxChunkToUse, 0.0)
{
}

void HalfbandUpStage::process (const double* input, std::uint32_t count, double* output) noexcept
{
    // Input beyond maxChunk is not processed, as the buffer has no room for it.
    count = std::min (count, maxChunk);
    const auto historyLength = 2 * halfLength - 1;
    auto* newest = samples.data() + historyLength;

    if (input != newest)
        std::copy (input, input + count, newest);

    kernels->halfbandUp (newest, output, count, taps.data(), halfLength);
    // The regions overlap when count is below the history length, hence memmove: with a history of
    // 5 and count 2, samples 2 to 6 move to 0 to 4.
    std::memmove (samples.data(), samples.data() + count, historyLength * sizeof (double));
}

void HalfbandUpStage::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0);
}

//==============================================================================
HalfbandDownStage::HalfbandDownStage (std::uint32_t stage, std::uint32_t maxChunk, const KernelSet& kernelsToUse)
    : kernels (&kernelsToUse),
      halfLength (FilterDesign::halfbandHalfLength (stage)),
      maxPairs (maxChunk / 2 + 1),
      taps (evenHalfTaps (stage, 1.0)),
      even (2 * halfLength - 1 + maxPairs, 0.0),
      odd (2 * halfLength - 1 + maxPairs, 0.0)
{
}

std::uint32_t HalfbandDownStage::process (const double* input, std::uint32_t count, std::uint32_t stride,
                                          double* output) noexcept
{
    const auto historyLength = 2 * halfLength - 1;
    auto* newEven = even.data() + historyLength;
    auto* newOdd = odd.data() + historyLength;
    std::uint32_t pairs = 0, i = 0;

    // The held-back sample is the even half of the first pair. An empty call leaves it waiting.
    if (hasPending && count > 0)
    {
        newEven[0] = pending;
        newOdd[0] = input[0];
        hasPending = false;
        pairs = 1;
        i = 1;
    }

    // A chunk of 5 after a held-back sample gives 1 + 2 = 3 pairs, exactly the maxPairs of
    // maxChunk 5. Without one it gives 2 pairs and holds back the fifth sample.
    const auto whole = std::min ((count - i) / 2, maxPairs - pairs);
    kernels->splitPairs (input + (std::size_t) i * stride, newEven + pairs, newOdd + pairs, whole, stride);
    pairs += whole;
    i += 2 * whole;

    if (i < count && ! hasPending)
    {
        pending = input[(std::size_t) i * stride];
        hasPending = true;
    }

    kernels->halfbandDown (newEven, newOdd, output, pairs, taps.data(), halfLength);
    // Both histories move by the same number of pairs, which keeps even and odd samples aligned.
    std::memmove (even.data(), even.data() + pairs, historyLength * sizeof (double));
    std::memmove (odd.data(), odd.data() + pairs, historyLength * sizeof (double));
    return pairs;
}

void HalfbandDownStage::clear() noexcept
{
    std::fill (even.begin(), even.end(), 0.0);
    std::fill (odd.begin(), odd.end(), 0.0);
    // A sample left pending would become the even half of the next stream's first pair and shift
    // all its pairs by one.
    pending = 0.0;
    hasPending = false;
}
} // namespace polyrate::fir
