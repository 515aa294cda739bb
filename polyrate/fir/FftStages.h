#pragma once

#include "polyrate/AlignedAllocator.h"
#include "polyrate/fir/PartitionedConvolution.h"

#include <cstdint>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    The 2x up stage next to the lower rate, the one with the long filter, run as a partitioned
    convolution of B input samples per block.

    The two polyphase branches of the filter become the real and the imaginary part of one complex
    kernel, so a single complex inverse transform yields both: its real part is the even output
    samples, its imaginary part the odd ones.
*/
class FftUpStage
{
public:
    /** @param taps         the low-pass filter at the higher rate, odd length, DC gain 1
        @param blockLength  B input samples per block, a power of two of at least 4
    */
    FftUpStage (const std::vector<double>& taps, std::uint32_t blockLength, const KernelSet& kernels);

    /** Takes input samples until the current block is full and returns how many it took (null
        input stands for zeros). When the block is full, writes its 2B output samples to `output`
        and sets `produced` to 2B, otherwise sets it to 0.
    */
    std::uint32_t push (const double* input, std::uint32_t count, double* output, std::uint32_t& produced) noexcept;

    /** Forgets every input so far. */
    void clear() noexcept;

    std::uint32_t getBlockLength() const noexcept { return convolution.getBlockLength(); }

    /** The filter's delay, in output samples. */
    std::uint32_t getDelay() const noexcept { return delay; }

private:
    const KernelSet* kernels;
    PartitionedConvolution convolution;
    AlignedVector<double> block;
    std::uint32_t filled = 0, delay;
};

//==============================================================================
/**
    The 2x down stage next to the lower rate, the mirror of FftUpStage: 2B input samples per block
    become B complex points (even samples real, odd samples imaginary), and the kernel is the
    even branch minus i times the odd branch, so the real part of the result is the output.
*/
class FftDownStage
{
public:
    /** @param taps         the low-pass filter at the higher rate, odd length, DC gain 1
        @param blockLength  B output samples per block, a power of two of at least 4
    */
    FftDownStage (const std::vector<double>& taps, std::uint32_t blockLength, const KernelSet& kernels);

    /** Takes input samples until the current block of 2B is full and returns how many it took.
        When the block is full, writes its B output samples to `output` and sets `produced` to B,
        otherwise sets it to 0.
    */
    std::uint32_t push (const double* input, std::uint32_t count, double* output, std::uint32_t& produced) noexcept;

    /** Forgets every input so far. */
    void clear() noexcept;

    std::uint32_t getBlockLength() const noexcept { return convolution.getBlockLength(); }

    /** The filter's delay, in input samples. */
    std::uint32_t getDelay() const noexcept { return delay; }

private:
    const KernelSet* kernels;
    PartitionedConvolution convolution;
    AlignedVector<double> block; // 2B interleaved input samples
    AlignedVector<double> split; // the same, even samples then odd ones
    std::uint32_t filled = 0, delay;
};
} // namespace polyrate::fir
