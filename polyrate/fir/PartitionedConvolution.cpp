/*
 * Convolves a stream with a fixed kernel, block by block, in the frequency domain. Construction
 * transforms the kernel's partitions once; a process call then turns the last two blocks into one
 * spectrum, stores it in a ring, sums the products of ring entries and partition spectra, and
 * inverts only the half that overlap-save keeps. Real input and real output each take a half-size
 * route, and both use halfWindow as scratch, one after the other. The state carried between calls
 * is the ring with its newest index and the two-slot block store.
 */
#include "polyrate/fir/PartitionedConvolution.h"

#include <algorithm>
#include <cmath>

namespace polyrate::fir
{
namespace
{
// Mirrors the log2 (size) low bits of j by moving them one at a time from the low end of j to the
// low end of the result. For size 8, j = 3 (011) gives 1, 3, then 6 (110).
std::uint32_t reverseBits (std::uint32_t j, std::uint32_t size) noexcept
{
    std::uint32_t reversed = 0;

    for (auto bit = size / 2; bit > 0; bit /= 2, j /= 2)
        reversed = reversed * 2 + (j & 1);

    return reversed;
}
} // namespace

// The partition count rounds up, so 9 taps with B = 4 give (9 + 3) / 4 = 3, and an empty kernel
// still gets one partition. The kernel set is kept by pointer and must outlive this object.
PartitionedConvolution::PartitionedConvolution (const std::vector<double>& kernelRe,
                                                const std::vector<double>& kernelIm,
                                                std::uint32_t blockLengthToUse, const KernelSet& kernelsToUse,
                                                bool realInputToUse, bool realOutputToUse)
    : blockLength (blockLengthToUse),
      size (2 * blockLengthToUse),
      numPartitions ((std::uint32_t) std::max<std::size_t> (1, (std::max (kernelRe.size(), kernelIm.size()) + blockLengthToUse - 1) / blockLengthToUse)),
      realInput (realInputToUse),
      realOutput (realOutputToUse),
      kernels (&kernelsToUse),
      fft (size, kernelsToUse),
      halfFft (blockLengthToUse, kernelsToUse),
      halfTwiddleRe (blockLengthToUse, 1.0),
      halfTwiddleIm (blockLengthToUse, 0.0),
      halfWindow (2 * (std::size_t) blockLengthToUse, 0.0),
      realResult (blockLengthToUse, 0.0),
      kernelSpectra (2 * (std::size_t) size * numPartitions, 0.0),
      history (2 * (std::size_t) size * numPartitions, 0.0),
      previous (4 * (std::size_t) blockLength, 0.0),
      output (2 * (std::size_t) size, 0.0),
      spectra (numPartitions, nullptr)
{
    constexpr double pi = 3.14159265358979323846;

    for (std::uint32_t j = 0; j < blockLength; ++j)
    {
        // The position is reversed because halfFft leaves its bins in that order. With B = 8,
        // position 3 holds bin 6 and so the angle -6 pi / 8.
        const auto angle = -pi * reverseBits (j, blockLength) / blockLength;
        halfTwiddleRe[j] = std::cos (angle);
        halfTwiddleIm[j] = std::sin (angle);
    }

    // The 1/size of the inverse transform is folded into the kernel spectra.
    const auto scale = 1.0 / size;

    for (std::uint32_t p = 0; p < numPartitions; ++p)
    {
        auto* re = kernelSpectra.data() + 2 * (std::size_t) size * p;
        auto* im = re + size;

        // Only the first B of the 2B points are filled. The rest keep their initial zeros, without
        // which the circular convolution would wrap into the half that is kept.
        for (std::uint32_t m = 0; m < blockLength; ++m)
        {
            const auto tap = (std::size_t) p * blockLength + m;
            re[m] = tap < kernelRe.size() ? kernelRe[tap] * scale : 0.0;
            im[m] = tap < kernelIm.size() ? kernelIm[tap] * scale : 0.0;
        }

        fft.forward (re, im);
    }
}

void PartitionedConvolution::transformInput (const double* blockRe, const double* blockIm, double* re, double* im) noexcept
{
    // Overlap-save: the window is the previous block followed by the new one. The new block is
    // kept in the other slot for the next window, and the transform reads both where they lie.
    auto* nextRe = getNextBlockRe();
    // Both pointers are fetched before previousSlot flips; afterwards the same getters name the
    // other slot.
    auto* nextIm = getNextBlockIm();

    if (realInput)
    {
        // Split into even and odd samples once, as it arrives: B/2 of each.
        if (blockRe != nullptr)
            kernels->splitPairs (blockRe, nextRe, nextIm, blockLength / 2, 1);
        else
            std::fill (nextRe, nextRe + 2 * (std::size_t) blockLength, 0.0);
    }
    else
    {
        // Unless it was written there.
        if (blockRe == nullptr)
            std::fill (nextRe, nextRe + blockLength, 0.0);
        else if (blockRe != nextRe)
            std::copy (blockRe, blockRe + blockLength, nextRe);

        // Each part is tested on its own, so one may be null or already in place while the other
        // is copied.
        if (blockIm == nullptr)
            std::fill (nextIm, nextIm + blockLength, 0.0);
        else if (blockIm != nextIm)
            std::copy (blockIm, blockIm + blockLength, nextIm);
    }

    previousSlot = 1 - previousSlot;
    // With previousSlot going from 0 to 1, the new block lies in slot 1 and the getters now return
    // slot 0, the block before it. The next call overwrites that one.
    const auto* lastRe = getNextBlockRe();
    const auto* lastIm = getNextBlockIm();

    if (realInput)
    {
        auto* halfRe = halfWindow.data();
        auto* halfIm = halfWindow.data() + blockLength;
        // Each slot holds B/2 even and B/2 odd samples, so two slots make the B complex points of
        // one half-size transform.
        halfFft.forward (lastRe, lastIm, nextRe, nextIm, halfRe, halfIm);
        kernels->realSpectrum (halfRe, halfIm, re, im, blockLength, halfTwiddleRe.data(), halfTwiddleIm.data());
        return;
    }

    fft.forward (lastRe, lastIm, nextRe, nextIm, re, im);
}

void PartitionedConvolution::process (const double* blockRe, const double* blockIm, double* realDestination) noexcept
{
    // Advancing first makes the new spectrum replace the oldest one in the ring.
    newest = newest + 1 == numPartitions ? 0 : newest + 1;
    auto* re = history.data() + 2 * (std::size_t) size * newest;
    transformInput (blockRe, blockIm, re, re + size);

    // Partition p covers delays from p * B taps on, so it needs the window of p blocks ago. With 3
    // partitions and newest = 1, the slots are taken in the order 1, 0, 2.
    for (std::uint32_t p = 0, slot = newest; p < numPartitions; ++p)
    {
        spectra[p] = history.data() + 2 * (std::size_t) size * slot;
        slot = slot == 0 ? numPartitions - 1 : slot - 1;
    }

    kernels->multiplyAccumulate (spectra.data(), kernelSpectra.data(), output.data(), size, numPartitions);

    if (realOutput)
    {
        // The real part only: its samples two by two are the inverse of a half-size spectrum,
        // and the block's outputs are the second half of that inverse.
        auto* halfRe = halfWindow.data();
        // The input transform is finished with halfWindow by now, so it can be reused here.
        auto* halfIm = halfWindow.data() + blockLength;
        kernels->halfSpectrumOfRealPart (output.data(), output.data() + size, halfRe, halfIm, blockLength,
                                         halfTwiddleRe.data(), halfTwiddleIm.data());
        halfFft.inverseSecondHalf (halfRe, halfIm);
        // With a realDestination, realResult is not written and getOutputRe still shows an earlier
        // block.
        kernels->mergePairs (halfRe + blockLength / 2, halfIm + blockLength / 2,
                             realDestination != nullptr ? realDestination : realResult.data(), blockLength / 2);
        return;
    }

    // The kept halves land at B and 3B in output, which is where the getters point.
    fft.inverseSecondHalf (output.data(), output.data() + size);
}

void PartitionedConvolution::clear() noexcept
{
    std::fill (history.begin(), history.end(), 0.0);
    std::fill (previous.begin(), previous.end(), 0.0);
    // This can change which slot is next, so pointers from getNextBlockRe and getNextBlockIm must
    // be fetched again after a clear, as after every process call.
    previousSlot = 0;
    std::fill (output.begin(), output.end(), 0.0);
    std::fill (realResult.begin(), realResult.end(), 0.0);
    newest = 0;
}
} // namespace polyrate::fir
