#pragma once

#include "polyrate/AlignedAllocator.h"
#include "polyrate/fir/PartitionedConvolution.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    What the two stages next to the lower rate share: a partitioned convolution, how much of its
    next block of input is filled, and the filter's delay.
*/
class FftStage
{
public:
    /** Forgets every input so far. */
    void clear() noexcept;

    std::uint32_t getBlockLength() const noexcept { return convolution.getBlockLength(); }

    /** The filter's delay, in samples at the higher rate. */
    std::uint32_t getDelay() const noexcept { return delay; }

protected:
    FftStage (PartitionedConvolution convolution, std::uint32_t delay, const KernelSet& kernels);

    const KernelSet* kernels;
    PartitionedConvolution convolution;
    std::uint32_t filled = 0;

private:
    std::uint32_t delay;
};

//==============================================================================
/**
    The 2x up stage next to the lower rate, the one with the long filter, run as a partitioned
    convolution of B input samples per block.

    The two polyphase branches of the filter become the real and the imaginary part of one complex
    kernel, so a single complex inverse transform yields both: its real part is the even output
    samples, its imaginary part the odd ones.
*/
class FftUpStage : public FftStage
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

private:
    /** Takes input samples until the block is full and returns how many it took (null input
        stands for zeros).
    */
    std::uint32_t fill (const double* input, std::uint32_t count) noexcept
    {
        const auto take = std::min (count, (std::uint32_t) block.size() - filled);

        if (input != nullptr)
            std::copy (input, input + take, block.data() + filled);
        else
            std::fill (block.data() + filled, block.data() + filled + take, 0.0);

        filled += take;
        return take;
    }

    /** Takes input as fill does and returns the block once it is complete, otherwise null. A
        whole block at the front of the input, with nothing waiting, is used where it lies instead
        of being copied.
    */
    const double* nextBlock (const double* input, std::uint32_t count, std::uint32_t& taken) noexcept
    {
        const auto size = (std::uint32_t) block.size();

        if (filled == 0 && input != nullptr && count >= size)
        {
            taken = size;
            return input;
        }

        taken = fill (input, count);

        if (filled < size)
            return nullptr;

        filled = 0;
        return block.data();
    }

    AlignedVector<double> block;
};

//==============================================================================
/**
    The 2x down stage next to the lower rate, the mirror of FftUpStage: 2B input samples per block
    become B complex points (even samples real, odd samples imaginary), and the kernel is the
    even branch minus i times the odd branch, so the real part of the result is the output.
*/
class FftDownStage : public FftStage
{
public:
    /** @param taps         the low-pass filter at the higher rate, odd length, DC gain 1
        @param blockLength  B output samples per block, a power of two of at least 4
    */
    FftDownStage (const std::vector<double>& taps, std::uint32_t blockLength, const KernelSet& kernels);

    /** Takes input samples, `stride` doubles apart (null input stands for zeros), until the
        current block of 2B is full and returns how many it took. When the block is full, writes
        its B output samples to `output` and sets `produced` to B, otherwise sets it to 0.

        The samples go straight into the convolution's next block, split into even and odd ones
        as they arrive, so the block is never copied.
    */
    std::uint32_t push (const double* input, std::uint32_t count, std::uint32_t stride, double* output,
                        std::uint32_t& produced) noexcept;
};
} // namespace polyrate::fir
