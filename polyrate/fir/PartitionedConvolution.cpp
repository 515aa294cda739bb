#include "polyrate/fir/PartitionedConvolution.h"

#include <algorithm>

namespace polyrate::fir
{
PartitionedConvolution::PartitionedConvolution (const std::vector<double>& kernelRe,
                                                const std::vector<double>& kernelIm,
                                                std::uint32_t blockLengthToUse, const KernelSet& kernelsToUse)
    : blockLength (blockLengthToUse),
      size (2 * blockLengthToUse),
      numPartitions ((std::uint32_t) std::max<std::size_t> (1, (std::max (kernelRe.size(), kernelIm.size()) + blockLengthToUse - 1) / blockLengthToUse)),
      kernels (&kernelsToUse),
      fft (size, kernelsToUse),
      kernelSpectra (2 * (std::size_t) size * numPartitions, 0.0),
      history (2 * (std::size_t) size * numPartitions, 0.0),
      previous (2 * (std::size_t) blockLength, 0.0),
      output (2 * (std::size_t) size, 0.0),
      spectra (numPartitions, nullptr)
{
    // The 1/size of the inverse transform is folded into the kernel spectra.
    const auto scale = 1.0 / size;

    for (std::uint32_t p = 0; p < numPartitions; ++p)
    {
        auto* re = kernelSpectra.data() + 2 * (std::size_t) size * p;
        auto* im = re + size;

        for (std::uint32_t m = 0; m < blockLength; ++m)
        {
            const auto tap = (std::size_t) p * blockLength + m;
            re[m] = tap < kernelRe.size() ? kernelRe[tap] * scale : 0.0;
            im[m] = tap < kernelIm.size() ? kernelIm[tap] * scale : 0.0;
        }

        fft.forward (re, im);
    }
}

void PartitionedConvolution::process (const double* blockRe, const double* blockIm) noexcept
{
    newest = newest + 1 == numPartitions ? 0 : newest + 1;
    auto* re = history.data() + 2 * (std::size_t) size * newest;
    auto* im = re + size;
    auto* previousRe = previous.data();
    auto* previousIm = previous.data() + blockLength;

    // Overlap-save: the window is the previous block followed by the new one.
    std::copy (previousRe, previousRe + blockLength, re);
    std::copy (previousIm, previousIm + blockLength, im);

    if (blockRe != nullptr)
        std::copy (blockRe, blockRe + blockLength, previousRe);
    else
        std::fill (previousRe, previousRe + blockLength, 0.0);

    if (blockIm != nullptr)
        std::copy (blockIm, blockIm + blockLength, previousIm);
    else
        std::fill (previousIm, previousIm + blockLength, 0.0);

    std::copy (previousRe, previousRe + blockLength, re + blockLength);
    std::copy (previousIm, previousIm + blockLength, im + blockLength);
    fft.forward (re, im);

    for (std::uint32_t p = 0, slot = newest; p < numPartitions; ++p)
    {
        spectra[p] = history.data() + 2 * (std::size_t) size * slot;
        slot = slot == 0 ? numPartitions - 1 : slot - 1;
    }

    kernels->multiplyAccumulate (spectra.data(), kernelSpectra.data(), output.data(), size, numPartitions);
    fft.inverseSecondHalf (output.data(), output.data() + size);
}

void PartitionedConvolution::clear() noexcept
{
    std::fill (history.begin(), history.end(), 0.0);
    std::fill (previous.begin(), previous.end(), 0.0);
    std::fill (output.begin(), output.end(), 0.0);
    newest = 0;
}
} // namespace polyrate::fir
