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
    The linear-phase up converter of two channels at once by 2^order, straight into
    pair-interleaved frames: the same filters, delay and hand-out counts as two FirConverters by
    2^order, with the long first stage in one convolution for both.

    The left channel is the real part and the right the imaginary part of one complex signal; its
    one spectrum, times the spectra of the filter's even and of its odd polyphase branch, gives
    back the even and the odd output samples of both channels from two inverse transforms, real
    parts left, imaginary parts right: one frame each, written out in one pass. That spares the
    pass that completes a real signal's spectrum and the two that merge the halves and then the
    channels. Above 2x each channel's half-band stages follow, and one pass interleaves the
    last stage's outputs. It rounds differently from FirConverter, by a few units in the last
    place.

    All memory is taken at construction: process and clear never allocate, lock or wait.
*/
class FirPairUpConverter
{
public:
    /** @param maxInputLength     the most input frames one process call gets (0 counts as 1)
        @param transitionPercent  as for FirConverter
        @param order              k of the factor 2^k, 1 to maxSupportedOrder
    */
    FirPairUpConverter (std::uint32_t maxInputLength, double transitionPercent, const KernelSet& kernels,
                        std::uint32_t order = 1);

    /** Converts `length` samples of each channel (null stands for silence; input beyond
        maxInputLength is ignored) and points `frames` at the frames now available, left and
        right in turn, valid until the next call.

        @returns the number of frames, at most 2^order maxInputLength
    */
    std::uint32_t process (const double* left, const double* right, std::uint32_t length, double*& frames) noexcept;

    /** Forgets all history: the next call starts a new stream, filling phase included. */
    void clear() noexcept;

private:
    void convolveBlock() noexcept;

    const KernelSet* kernels;
    std::uint32_t factor, maxInputLength, numPartitions = 0;
    ScrambledFft fft;
    AlignedVector<double> kernelSpectra; // the even branch's partitions, then the odd one's, kept halves
    AlignedVector<double> history;       // ring of the windows' spectra, size re then size im, mirrored order
    AlignedVector<double> blocks;        // two slots of B left, B right samples
    AlignedVector<double> evenOutput, oddOutput; // size real parts, then size imaginary
    std::vector<const double*> spectra;  // newest first, for the products
    std::uint32_t newest = 0, slot = 0, filled = 0;
    std::vector<HalfbandUpStage> leftStages, rightStages; // stages 2 .. order of each channel
    AlignedVector<double> leftLast, rightLast;             // the last stage's output of a block
    OutputQueue queue;
    std::uint64_t filterDelay = 0, withheld = 0, totalInput = 0, delivered = 0;
};
} // namespace polyrate::fir
