#pragma once

#include "polyrate/AlignedAllocator.h"
#include "polyrate/fir/ScrambledFft.h"

#include <cstdint>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    Convolution of a complex signal with a fixed complex kernel, one block of B points at a time:
    uniformly partitioned overlap-save with transforms of 2B points. The kernel is cut into
    partitions of B taps whose spectra are kept, the spectra of the last windows of input are kept
    in a ring, and every block costs one forward and one inverse transform plus one product per
    partition and bin. Every block costs the same, whatever the kernel length.

    The output of a block is the exact linear convolution at the block's B points, up to the
    rounding of the transforms.

    A real input signal, or an output of which only the real part is wanted, goes through a
    transform of half the size: the signal's samples taken two by two form a complex signal of B
    points, and one pass over the spectrum turns its transform into the full one (or back).
*/
class PartitionedConvolution
{
public:
    /** @param kernelRe, kernelIm  the kernel's taps, of equal length (at least 1)
        @param blockLength       B, a power of two of at least 4
        @param realInput         the input has no imaginary part (process ignores blockIm)
        @param realOutput        only the real part of the output is wanted (getOutputIm is
                                 not valid)
    */
    PartitionedConvolution (const std::vector<double>& kernelRe, const std::vector<double>& kernelIm,
                            std::uint32_t blockLength, const KernelSet& kernels, bool realInput, bool realOutput);

    /** Convolves the next block of B points. A null array stands for B zeros. The results stay in
        getOutputRe/getOutputIm until the next call; with a real output, a non-null
        `realDestination` receives the B real outputs instead of getOutputRe.
    */
    void process (const double* blockRe, const double* blockIm, double* realDestination = nullptr) noexcept;

    /** Where a complex input's next block may be written (B real parts, B imaginary parts) and
        then handed to process without being copied.
    */
    double* getNextBlockRe() noexcept { return previous.data() + 2 * (std::size_t) blockLength * (1 - previousSlot); }
    double* getNextBlockIm() noexcept { return getNextBlockRe() + blockLength; }

    /** The B outputs of the last block. */
    const double* getOutputRe() const noexcept { return realOutput ? realResult.data() : output.data() + blockLength; }
    const double* getOutputIm() const noexcept { return output.data() + 3 * blockLength; }

    /** Forgets every input so far. */
    void clear() noexcept;

    std::uint32_t getBlockLength() const noexcept { return blockLength; }
    std::uint32_t getNumPartitions() const noexcept { return numPartitions; }

private:
    void transformInput (const double* blockRe, const double* blockIm, double* re, double* im) noexcept;

    std::uint32_t blockLength, size, numPartitions;
    bool realInput, realOutput;
    const KernelSet* kernels;
    ScrambledFft fft, halfFft;
    AlignedVector<double> halfTwiddleRe, halfTwiddleIm; // e^(-i pi k / B) where halfFft leaves bin k
    AlignedVector<double> halfWindow;    // B points of half size: real parts, then imaginary
    AlignedVector<double> realResult;    // the B real outputs
    AlignedVector<double> kernelSpectra; // per partition: size real parts, then size imaginary
    AlignedVector<double> history;       // ring of the last numPartitions input spectra
    AlignedVector<double> previous;      // two blocks, real then imaginary (a real block: even, odd
                                         // samples): the last one and the next
    std::uint32_t previousSlot = 0;      // which of the two is the last one
    AlignedVector<double> output;        // size real parts, then size imaginary
    std::vector<const double*> spectra;  // the ring, newest first, for the products
    std::uint32_t newest = 0;
};
} // namespace polyrate::fir
