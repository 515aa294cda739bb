/*
 * Builds the kernels of the 2x up and down stages next to the lower rate and feeds their
 * convolutions block by block. Both directions pack the filter's even and odd taps into one
 * complex kernel. Each push stops at the end of the current block, so it yields at most one block
 * of output, and the caller loops on the returned count until its input is used up. The count of
 * samples waiting in an unfinished block carries over between calls until clear resets it.
 */
#include "polyrate/fir/FftStages.h"

#include <algorithm>
#include <utility>

namespace polyrate::fir
{
namespace
{
// Up: output 2j is sum_m h[2m] x[j - m], output 2j + 1 is sum_m h[2m + 1] x[j - m], with the
// filter scaled by 2 for the inserted zeros.
PartitionedConvolution makeUpConvolution (const std::vector<double>& taps, std::uint32_t blockLength,
                                          const KernelSet& kernels)
{
    // Rounds up because an odd length has one more even tap than odd ones: 703 taps give 352 and
    // 351, and the last odd entry stays zero.
    const auto branchLength = (taps.size() + 1) / 2;
    std::vector<double> even (branchLength, 0.0), odd (branchLength, 0.0);

    for (std::size_t i = 0; i < taps.size(); ++i)
        (i % 2 == 0 ? even[i / 2] : odd[i / 2]) = 2.0 * taps[i];

    return PartitionedConvolution (even, odd, blockLength, kernels, true, false);
}

// Down: output n is sum_m h[2m] x[2(n - m)] + sum_m h[2m - 1] x[2(n - m) + 1].
PartitionedConvolution makeDownConvolution (const std::vector<double>& taps, std::uint32_t blockLength,
                                            const KernelSet& kernels)
{
    // The odd taps sit one place later than in the up kernel, so entry 0 of their branch stays
    // zero. With 703 taps, both tap 701 and tap 702 land at index 351, the last of 352.
    const auto branchLength = taps.size() / 2 + 1;
    std::vector<double> even (branchLength, 0.0), minusOdd (branchLength, 0.0);

    for (std::size_t i = 0; i < taps.size(); ++i)
    {
        if (i % 2 == 0)
            even[i / 2] = taps[i];
        else
            minusOdd[(i + 1) / 2] = -taps[i];
    }

    return PartitionedConvolution (even, minusOdd, blockLength, kernels, false, true);
}
} // namespace

//==============================================================================
FftStage::FftStage (PartitionedConvolution convolutionToUse, std::uint32_t delayToUse, const KernelSet& kernelsToUse)
    : kernels (&kernelsToUse),
      convolution (std::move (convolutionToUse)),
      delay (delayToUse)
{
}

void FftStage::clear() noexcept
{
    convolution.clear();
    filled = 0;
}

//==============================================================================
FftUpStage::FftUpStage (const std::vector<double>& taps, std::uint32_t blockLength, const KernelSet& kernelsToUse)
    : FftStage (makeUpConvolution (taps, blockLength, kernelsToUse), (std::uint32_t) (taps.size() - 1) / 2, kernelsToUse),
      block (blockLength, 0.0)
{
}

std::uint32_t FftUpStage::push (const double* input, std::uint32_t count, double* output,
                                std::uint32_t& produced) noexcept
{
    std::uint32_t taken = 0;
    produced = 0;

    // The block may lie in the caller's input, and nextBlock has already set the fill count back
    // to 0, so nothing is reset here.
    if (const auto* full = nextBlock (input, count, taken))
    {
        const auto blockLength = getBlockLength();
        convolution.process (full, nullptr);
        kernels->mergePairs (convolution.getOutputRe(), convolution.getOutputIm(), output, blockLength);
        produced = 2 * blockLength;
    }

    return taken;
}

//==============================================================================
FftDownStage::FftDownStage (const std::vector<double>& taps, std::uint32_t blockLength, const KernelSet& kernelsToUse)
    : FftStage (makeDownConvolution (taps, blockLength, kernelsToUse), (std::uint32_t) (taps.size() - 1) / 2, kernelsToUse)
{
}

std::uint32_t FftDownStage::push (const double* input, std::uint32_t count, std::uint32_t stride, double* output,
                                  std::uint32_t& produced) noexcept
{
    const auto blockLength = getBlockLength();
    // The fill count is below 2B on entry, since a full block resets it at the end of the call, so
    // the subtraction cannot wrap.
    const auto take = std::min (count, 2 * blockLength - filled);
    auto* even = convolution.getNextBlockRe();
    auto* odd = convolution.getNextBlockIm();
    produced = 0;

    if (input == nullptr)
    {
        for (auto end = filled + take; filled < end; ++filled)
        {
            auto* half = filled % 2 == 0 ? even : odd;
            half[filled / 2] = 0.0;
        }
    }
    else
    {
        // With 5 samples waiting and 6 taken, the first goes to odd[2], two pairs fill entries 3
        // and 4 of both halves, and the last waits in even[5], leaving the count at 11.
        std::uint32_t i = 0;

        // A sample whose partner came in the last call first, then whole pairs, then one
        // sample that waits for its partner.
        if (filled % 2 != 0 && take > 0)
        {
            odd[filled / 2] = input[0];
            ++filled;
            i = 1;
        }

        const auto pairs = (take - i) / 2;
        kernels->splitPairs (input + (std::size_t) i * stride, even + filled / 2, odd + filled / 2, pairs, stride);
        filled += 2 * pairs;
        i += 2 * pairs;

        if (i < take)
        {
            even[filled / 2] = input[(std::size_t) i * stride];
            ++filled;
        }
    }

    if (filled == 2 * blockLength)
    {
        convolution.process (even, odd, output);
        produced = blockLength;
        filled = 0;
    }

    return take;
}
} // namespace polyrate::fir
