#include "polyrate/fir/FftStages.h"

#include <algorithm>

namespace polyrate::fir
{
namespace
{
// Up: output 2j is sum_m h[2m] x[j - m], output 2j + 1 is sum_m h[2m + 1] x[j - m], with the
// filter scaled by 2 for the inserted zeros.
PartitionedConvolution makeUpConvolution (const std::vector<double>& taps, std::uint32_t blockLength,
                                          const KernelSet& kernels)
{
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
FftUpStage::FftUpStage (const std::vector<double>& taps, std::uint32_t blockLength, const KernelSet& kernelsToUse)
    : kernels (&kernelsToUse),
      convolution (makeUpConvolution (taps, blockLength, kernelsToUse)),
      block (blockLength, 0.0),
      delay ((std::uint32_t) (taps.size() - 1) / 2)
{
}

std::uint32_t FftUpStage::push (const double* input, std::uint32_t count, double* output,
                                std::uint32_t& produced) noexcept
{
    const auto blockLength = getBlockLength();
    const auto take = std::min (count, blockLength - filled);

    if (input != nullptr)
        std::copy (input, input + take, block.data() + filled);
    else
        std::fill (block.data() + filled, block.data() + filled + take, 0.0);

    filled += take;
    produced = 0;

    if (filled == blockLength)
    {
        convolution.process (block.data(), nullptr);
        kernels->mergePairs (convolution.getOutputRe(), convolution.getOutputIm(), output, blockLength);

        filled = 0;
        produced = 2 * blockLength;
    }

    return take;
}

void FftUpStage::clear() noexcept
{
    convolution.clear();
    filled = 0;
}

//==============================================================================
FftDownStage::FftDownStage (const std::vector<double>& taps, std::uint32_t blockLength, const KernelSet& kernelsToUse)
    : kernels (&kernelsToUse),
      convolution (makeDownConvolution (taps, blockLength, kernelsToUse)),
      block (2 * (std::size_t) blockLength, 0.0),
      split (2 * (std::size_t) blockLength, 0.0),
      delay ((std::uint32_t) (taps.size() - 1) / 2)
{
}

std::uint32_t FftDownStage::push (const double* input, std::uint32_t count, double* output,
                                  std::uint32_t& produced) noexcept
{
    const auto blockLength = getBlockLength();
    const auto take = std::min (count, 2 * blockLength - filled);

    if (input != nullptr)
        std::copy (input, input + take, block.data() + filled);
    else
        std::fill (block.data() + filled, block.data() + filled + take, 0.0);

    filled += take;
    produced = 0;

    if (filled == 2 * blockLength)
    {
        auto* even = split.data();
        auto* odd = split.data() + blockLength;
        kernels->splitPairs (block.data(), even, odd, blockLength);
        convolution.process (even, odd);
        const auto* result = convolution.getOutputRe();
        std::copy (result, result + blockLength, output);
        filled = 0;
        produced = blockLength;
    }

    return take;
}

void FftDownStage::clear() noexcept
{
    convolution.clear();
    filled = 0;
}
} // namespace polyrate::fir
