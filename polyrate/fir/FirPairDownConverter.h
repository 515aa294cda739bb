#pragma once

#include "polyrate/AlignedAllocator.h"
#include "polyrate/fir/FirKernels.h"
#include "polyrate/fir/HalfbandStages.h"
#include "polyrate/fir/OutputQueue.h"
#include "polyrate/fir/ScrambledFft.h"

#include <cstdint>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    The linear-phase down converter of two channels at once by 2^order: the same filters, delay
    and hand-out counts as two FirConverters by 1/2^order, with the long last stage in one
    convolution for both.

    The left channel is the real part and the right the imaginary part of one complex signal, so
    the two real outputs come out of one inverse transform as its real and imaginary parts. Its
    even and odd samples are two complex signals convolved with the filter's two polyphase
    branches and summed, which takes neither a pass over the spectra to undo a packing of even and
    odd samples nor one to merge them again. Above 2x each channel's half-band stages come
    first, reading the frames where they lie. It rounds differently from FirConverter, by a few
    units in the last place.

    All memory is taken at construction: process and clear never allocate, lock or wait.
*/
class FirPairDownConverter
{
public:
    /** @param maxInputLength     the most input frames one process call gets (0 counts as 1)
        @param transitionPercent  as for FirConverter
        @param order              k of the factor 2^k, 1 to maxSupportedOrder
    */
    FirPairDownConverter (std::uint32_t maxInputLength, double transitionPercent, const KernelSet& kernels,
                          std::uint32_t order = 1);

    /** Converts `length` frames, the left channel's samples at left[i * stride] and the right's at
        right[i * stride] (null stands for silence; input beyond maxInputLength is ignored), and
        points the outputs at the samples now available, valid until the next call.

        @returns the number of output samples of each channel
    */
    std::uint32_t process (const double* left, const double* right, std::uint32_t stride, std::uint32_t length,
                           double*& leftOutput, double*& rightOutput) noexcept;

    /** Forgets all history: the next call starts a new stream, filling phase included. */
    void clear() noexcept;

private:
    void feed (const double* left, const double* right, std::uint32_t stride, std::uint32_t length) noexcept;
    void feedStages (const double* left, const double* right, std::uint32_t stride, std::uint32_t length) noexcept;
    void convolveBlock() noexcept;

    const KernelSet* kernels;
    std::uint32_t factor, chunk, maxInputLength, numPartitions = 0;
    ScrambledFft fft;
    AlignedVector<double> kernelSpectra; // per partition: even branch, then odd; each its kept re, then im
    AlignedVector<double> history;       // ring of the windows' spectra: even samples', then odd ones', mirrored order
    AlignedVector<double> blocks;        // two slots of B even re, even im, odd re, odd im
    AlignedVector<double> output;        // size real parts, then size imaginary
    std::vector<const double*> spectra;  // newest first, even and odd in turn, for the products
    std::uint32_t newest = 0, slot = 0, filled = 0;
    std::vector<HalfbandDownStage> leftStages, rightStages; // stages order .. 2 of each channel
    AlignedVector<double> leftPing, leftPong, rightPing, rightPong, zeros;
    OutputQueue leftQueue, rightQueue;
    std::uint32_t leadingZeros = 0;
    std::uint64_t dropped = 0, withheld = 0, totalInput = 0, delivered = 0;
};
} // namespace polyrate::fir
