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

namespace detail
{
/** Where the values of a stage with NC coefficients lie, in doubles from its start; each is a
    pair, one lane per channel. The kernels for AVX2/FMA hold two sections per register, section
    2m next to section 2m + 1, and the stage keeps its values in that shape:

    - the input memories, chain B's then chain A's: a down stage's order, which loads two input
      frames (B's, then A's) at once;
    - the previous outputs, register by register, chain B's section low and chain A's high, the
      same order; with an odd count the last register's low half is spare, and holds whatever
      the unused section computed, which nothing else reads;
    - the coefficients, each in both lanes, in section order (chain A's section low): what the
      SSE2 kernels read one by one and an up stage's registers hold;
    - the coefficients again, in a down stage's register order.

    Up stages keep chain A low, so that a frame's two outputs are one store: they swap the halves
    of the memories as they load and store them. The spare slots of the coefficients stay 0.
*/
template <int NC>
struct AllpassHalfbandLayout
{
    static constexpr int numPairs = (NC + 1) / 2;
    static constexpr int inputMemories = 0;
    static constexpr int previousOutputs = 4;
    static constexpr int coefficients = previousOutputs + 4 * numPairs;
    static constexpr int downCoefficients = coefficients + 4 * numPairs;
    static constexpr int size = downCoefficients + 4 * numPairs;

    static constexpr int inputMemoryA = inputMemories + 2;
    static constexpr int inputMemoryB = inputMemories;

    /** Chain B's sections (odd i) sit low in their register, chain A's high. */
    static constexpr int previousOutput (int i) { return previousOutputs + 4 * (i / 2) + ((i & 1) != 0 ? 0 : 2); }
    static constexpr int coefficient (int i) { return coefficients + 2 * i; }
    static constexpr int downCoefficient (int i) { return downCoefficients + 4 * (i / 2) + ((i & 1) != 0 ? 0 : 2); }
};
} // namespace detail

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
    PairInterleavedBuffer. The state lives in place, laid out as the AVX2/FMA kernels hold it in
    their registers of two sections (see detail::AllpassHalfbandLayout), so that a call loads and
    stores it whole; the SSE2 kernels read each value where it lies. The kernels are specialised
    for NC and keep the whole state in registers for a call.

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
    double getCoefficient (int i) const noexcept { return values[Layout::coefficient (i)]; }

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

    using Layout = detail::AllpassHalfbandLayout<NC>;

    // The AVX2/FMA kernels load and store it in aligned registers of two sections.
    alignas (32) double values[Layout::size] {};
};

extern template class AllpassHalfbandStage<11>;
extern template class AllpassHalfbandStage<5>;
extern template class AllpassHalfbandStage<3>;
extern template class AllpassHalfbandStage<2>;
} // namespace polyrate
