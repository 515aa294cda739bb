#pragma once

#include "polyrate/AlignedAllocator.h"

#include <cstdint>

namespace polyrate
{
//==============================================================================
/** The instruction sets the half-band kernels are built for. SSE2 runs everywhere; the AVX2/FMA
    kernels are chosen at run time where the processor has them, and round differently (their
    results agree with the SSE2 ones to about 1e-15 of full scale, not bit for bit).
*/
enum class HalfbandKernel
{
    sse2,
    avx2Fma
};

/** True when this processor can run the kernel set. */
bool isHalfbandKernelSupported (HalfbandKernel kernel) noexcept;

/** The fastest kernel set this processor runs; detected once. */
HalfbandKernel getFastestHalfbandKernel() noexcept;

//==============================================================================
/**
    One 2x polyphase IIR half-band stage for one pair of channels: two parallel chains of
    first-order allpass sections, run at the lower of the stage's two rates.

    Sections with even index form chain A, odd ones chain B. Every section turns its input u into
    y = (u - y')·c + u' with its previous input u' and previous output y'. Up-sampling feeds each
    input frame to both chains and writes chain A's output, then chain B's; down-sampling feeds
    the second frame of each input pair to chain A and the first to chain B and writes half their
    sum.

    Every value is a pair of doubles, one lane per channel: frames are pair-interleaved as in
    PairInterleavedBuffer. The state lives in place, in this order: chain A's input memory, chain
    B's input memory, then per section its coefficient (the same in both lanes) and its previous
    output. The kernels are specialised for NC and keep the whole state in registers for a call.

    @tparam NC  the coefficient count; instantiated for 11, 5, 3 and 2
*/
template <int NC>
class alignas (sampleAlignment) AllpassHalfbandStage
{
public:
    static_assert (NC >= 2, "each chain needs at least one section");

    static constexpr int numCoefficients = NC;

    /** All coefficients and memories 0.0. */
    AllpassHalfbandStage() noexcept = default;

    /** Writes NC coefficients into both lanes; the memories are left as they are. */
    void setCoefficients (const double* coefficients) noexcept;

    /** Coefficient i, 0 <= i < NC. */
    double getCoefficient (int i) const noexcept { return values[2 + 2 * i][0]; }

    /** Every memory (chain inputs and section outputs) to 0.0; the coefficients stay. */
    void clear() noexcept;

    /** Doubles the rate: reads numFrames frames of two doubles and writes 2·numFrames frames.

        At least one frame is processed (the count is tested after each frame). The output must
        not overlap the input.
    */
    void upSample (const double* input, double* output, std::uint32_t numFrames, HalfbandKernel kernel) noexcept;

    /** Doubles the rate of two plain channels, lane 0 from channel0 and lane 1 from channel1 (or
        zeros when channel1 is null): the same as interleaving them first, without the copy.
    */
    void upSample (const double* channel0, const double* channel1, double* output, std::uint32_t numFrames,
                   HalfbandKernel kernel) noexcept;

    /** Halves the rate: reads 2·numOutputFrames frames and writes numOutputFrames frames.

        At least one output frame is produced. The output must not overlap the input.
    */
    void downSample (const double* input, double* output, std::uint32_t numOutputFrames, HalfbandKernel kernel) noexcept;

private:
    template <typename Input>
    void upSampleFrom (Input input, double* output, std::uint32_t numFrames, HalfbandKernel kernel) noexcept;

    alignas (16) double values[2 + 2 * NC][2] {};
};

extern template class AllpassHalfbandStage<11>;
extern template class AllpassHalfbandStage<5>;
extern template class AllpassHalfbandStage<3>;
extern template class AllpassHalfbandStage<2>;
} // namespace polyrate
