#pragma once

#include "polyrate/AlignedAllocator.h"
#include "polyrate/fir/FirKernels.h"

#include <cstdint>

namespace polyrate::fir
{
//==============================================================================
/**
    A 2x up stage after the first one: a short half-band filter in direct form. Every other output
    is a delayed copy of the input (the centre tap is exactly 1 after the factor 2 for the
    inserted zeros), the others a symmetric sum folded in half.
*/
class HalfbandUpStage
{
public:
    /** @param stage     2 to 5: the stage's filter (see FilterDesign::halfband)
        @param maxChunk  the most input samples one call processes
    */
    HalfbandUpStage (std::uint32_t stage, std::uint32_t maxChunk, const KernelSet& kernels);

    /** Writes 2 * count output samples for count (at most maxChunk) input samples. Input already
        written at getInput() is used where it lies.
    */
    void process (const double* input, std::uint32_t count, double* output) noexcept;

    /** Where a producer may write the next call's input (up to maxChunk samples) so that process
        need not copy it.
    */
    double* getInput() noexcept { return samples.data() + 2 * halfLength - 1; }

    /** Forgets every input so far. */
    void clear() noexcept;

    /** The filter's delay, in output samples. */
    std::uint32_t getDelay() const noexcept { return 2 * halfLength - 1; }

private:
    const KernelSet* kernels;
    std::uint32_t halfLength, maxChunk;
    AlignedVector<double> taps;    // the first half of the even taps
    AlignedVector<double> samples; // 2K - 1 samples of history, then the input of a call
};

//==============================================================================
/**
    A 2x down stage before the last one: the mirror of HalfbandUpStage. The input is split into
    its even and odd samples; each output is the folded sum over the even ones plus half of one
    odd sample. An input sample without its partner waits for the next call.
*/
class HalfbandDownStage
{
public:
    /** @param stage     2 to 5: the stage's filter (see FilterDesign::halfband)
        @param maxChunk  the most input samples one call processes
    */
    HalfbandDownStage (std::uint32_t stage, std::uint32_t maxChunk, const KernelSet& kernels);

    /** Consumes count (at most maxChunk) input samples, `stride` doubles apart, and returns the
        number of output samples written: one per complete pair of input samples.
    */
    std::uint32_t process (const double* input, std::uint32_t count, std::uint32_t stride, double* output) noexcept;

    /** Forgets every input so far. */
    void clear() noexcept;

    /** The filter's delay, in input samples. */
    std::uint32_t getDelay() const noexcept { return 2 * halfLength - 1; }

private:
    const KernelSet* kernels;
    std::uint32_t halfLength, maxPairs;
    AlignedVector<double> taps;
    AlignedVector<double> even, odd; // 2K - 1 samples of history each, then the pairs of a call
    double pending = 0.0;
    bool hasPending = false;
};
} // namespace polyrate::fir
