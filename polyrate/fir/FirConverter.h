#pragma once

#include "polyrate/fir/FirKernels.h"

#include <cstdint>
#include <memory>

namespace polyrate::fir
{
//==============================================================================
/**
    A linear-phase converter of one channel between two rates that differ by a power of two,
    2 to 32, up or down. The resamplers of the linear-phase path own one per channel.

    The filters pass everything up to the -3 dB point at (1 - transitionPercent / 100) of the lower
    rate's Nyquist frequency, flat within 1e-6 dB up to 0.8 of it, and reject everything from that
    Nyquist frequency up to the higher rate's by more than 180 dB. The impulse response is
    symmetric.

    The stream that process returns is the resampled signal with the filters' delay removed: its
    first sample belongs to the first input sample. To get there the converter withholds output
    until its filters are filled, so the first calls return fewer samples than their input yields
    (none at first); after that every call returns what its input yields at the other rate. The
    output of a stream does not depend on how it is split into calls.

    All memory is taken at construction: process and clear never allocate, lock or wait.
*/
class FirConverter
{
public:
    /** Builds the filters.

        @param sourceRate, destinationRate  rates whose ratio is 2^k or 1/2^k, k from 1 to maxSupportedOrder
        @param maxInputLength               the most input samples one process call gets (0 counts
                                            as 1)
        @param transitionPercent            distance from the -3 dB point to the lower rate's
                                            Nyquist frequency, in percent of it (0.5 to 45; 4 is
                                            what the plug-in uses)
        @param instructions                 which inner loops to use
        @throws std::invalid_argument for any other ratio of rates
    */
    FirConverter (double sourceRate, double destinationRate, std::uint32_t maxInputLength,
                  double transitionPercent, Instructions instructions = Instructions::best);

    ~FirConverter();

    FirConverter (const FirConverter&) = delete;
    FirConverter& operator= (const FirConverter&) = delete;

    //==============================================================================
    /** Converts `length` input samples (null stands for silence; input beyond maxInputLength is
        ignored) and points `output` at the output samples now available, in the converter's own
        buffer, valid until the next call.

        @returns the number of output samples, at most getMaxOutLen (length)
    */
    std::uint32_t process (const double* input, std::uint32_t length, double*& output) noexcept;

    /** For a converter to the lower rate: process, with the input one channel of
        pair-interleaved frames, its samples every other double (`input` points at the channel's
        first sample). This spares the caller a separate pass to take the frames apart. A
        converter to the higher rate returns 0 and points `output` at nothing.
    */
    std::uint32_t processFrames (const double* input, std::uint32_t length, double*& output) noexcept;

    /** Forgets all history: the next call starts a new stream, filling phase included. */
    void clear() noexcept;

    /** The most output samples one call with at most maxInputLength input samples returns. */
    std::uint32_t getMaxOutLen (std::uint32_t maxInputLength) const noexcept;

    //==============================================================================
    /** k of the factor 2^k. */
    std::uint32_t getOrder() const noexcept { return order; }

    /** True for a converter to the higher rate. */
    bool isUpsampling() const noexcept { return upsampling; }

    std::uint32_t getMaxInputLength() const noexcept { return maxInputLength; }

    /** Lower-rate samples per block of the FFT stage. Every block costs the same, so the cost of
        calls of 64 frames and more stays steady; in return each direction hands its output out up
        to one block later than its filters alone would need.
    */
    static constexpr std::uint32_t blockLength = 64;

private:
    class UpPath;
    class DownPath;

    std::uint32_t order = 1, maxInputLength = 1;
    bool upsampling = true;
    std::unique_ptr<UpPath> up;
    std::unique_ptr<DownPath> down;
};
} // namespace polyrate::fir
