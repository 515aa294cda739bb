#pragma once

#include "polyrate/iir/AllpassHalfbandStage.h"
#include "polyrate/iir/HalfbandDesign.h"
#include "polyrate/OversamplingSettings.h"
#include "polyrate/PairInterleavedBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace polyrate
{
namespace detail
{
/** Whether every stage type of the tuple is instantiated for the count the table gives it. */
template <typename Stages, std::size_t... index>
constexpr bool stagesHaveTheirCounts (const std::array<int, sizeof... (index)>& counts, std::index_sequence<index...>)
{
    return ((std::tuple_element_t<index, Stages>::value_type::numCoefficients == counts[index]) && ...);
}
} // namespace detail

//==============================================================================
/**
    What IirUpCascade and IirDownCascade share: one 2x allpass half-band stage per order (up to
    maxSupportedOrder), one stage object per pair of channels, the stage designs, the configuration and the two work buffers
    the stages write into in turn.

    Stage 1 works next to the base rate and has the narrowest transition band; each further stage
    works at twice the rate of the one before, with a transition band twice as close to 0.5.

    Processing never allocates. Arguments are not validated beyond keeping memory safe: the caller
    keeps the order within maxOrder and the frame counts within the block length; a call beyond
    what the work buffers were prepared for processes only the frames that fit.
*/
class IirCascadeBase
{
public:
    /** The stage designs are fixed: 140 dB of attenuation for every stage. */
    static constexpr double stageAttenuation = 140.0;

    /** The transition of stage 1; stage s + 1 has (transition of s + 0.5) · 0.5. */
    static constexpr double firstStageTransition = 0.0443;

    static constexpr std::uint32_t maxStages = maxSupportedOrder;

    /** How many allpass coefficients each stage's design takes, stage 1 first: what
        countHalfbandCoefficients gives for stageAttenuation and the stage's transition
        (HalfbandDesignTest holds the two together). Each stage's type in Stages is
        instantiated for its count, so the kernels unroll; a new order adds its count here and
        its type there, and the assertions below Stages hold the two together.
    */
    static constexpr std::array<int, maxStages> stageCoefficientCounts { 11, 5, 3, 3, 2 };

    //==============================================================================
    /** Sets the channel count (and so the stage objects), then prepares the work buffers. */
    void setNumChannels (std::uint32_t n);

    /** Sets the highest order the work buffers are sized for, when 1 <= m <= maxStages, and
        prepares them; other values are ignored.
    */
    void setMaxOrder (std::uint32_t m);

    /** Sets the current order, 2^k times the base rate, when 1 <= k <= maxStages; other values
        are ignored. No stage memory is cleared: a stage that was idle resumes from its history.
    */
    void setOrder (std::uint32_t k);

    /** Sets the largest block, in base-rate frames, and sizes the work buffers for it: room for
        blockLength · 2^maxOrder frames, blockLength · 2^order of them in use.
    */
    void setBlockLength (std::uint32_t M);

    /** Sets every stage memory of every channel pair to 0.0; the coefficients stay. */
    void clear() noexcept;

    //==============================================================================
    std::uint32_t getNumChannels() const noexcept { return numChannels; }
    std::uint32_t getOrder() const noexcept { return order; }
    std::uint32_t getMaxOrder() const noexcept { return maxOrder; }
    std::uint32_t getBlockLength() const noexcept { return blockLength; }

    /** The design of stage s, 1 <= s <= maxStages. */
    const HalfbandDesign& getDesign (std::uint32_t s) const noexcept { return designs[s - 1]; }

    /** The two buffers the stages write into in turn. */
    PairInterleavedBuffer& getWorkA() noexcept { return workA; }
    PairInterleavedBuffer& getWorkB() noexcept { return workB; }
    const PairInterleavedBuffer& getWorkA() const noexcept { return workA; }
    const PairInterleavedBuffer& getWorkB() const noexcept { return workB; }

    /** Chooses the kernel set; one this processor cannot run is replaced by SSE2. The fastest
        supported set is chosen on construction; this is for measuring one against the other.
    */
    void setKernel (HalfbandKernel k) noexcept;
    HalfbandKernel getKernel() const noexcept { return kernel; }

protected:
    /** numChannels channels (two per stage object), order 1, a block length of 256. */
    IirCascadeBase (std::uint32_t numChannels, std::uint32_t maxOrder);
    ~IirCascadeBase() = default;

    IirCascadeBase (const IirCascadeBase&) = default;
    IirCascadeBase& operator= (const IirCascadeBase&) = default;

    /** Stage s (1-based) on every channel pair, from `input` into `output`, at the stage's lower
        rate: `frames` input frames up, or `frames` output frames down.
    */
    void upSampleStage (std::uint32_t s, const PairInterleavedBuffer& input, PairInterleavedBuffer& output,
                        std::uint32_t frames) noexcept;
    /** Stage 1 from plain channels (numChannels pointers) into pair frames. */
    void upSampleFirstStage (const double* const* channels, PairInterleavedBuffer& output, std::uint32_t frames) noexcept;

    void downSampleStage (std::uint32_t s, const PairInterleavedBuffer& input, PairInterleavedBuffer& output,
                          std::uint32_t frames) noexcept;

    /** Frames both work buffers can hold without reallocating. */
    std::uint32_t getWorkCapacity() const noexcept;

    template <int NC>
    using StageVector = std::vector<AllpassHalfbandStage<NC>, AlignedAllocator<AllpassHalfbandStage<NC>>>;

    /** The stages, stage 1 first: one vector of stage objects (one per channel pair) per order. */
    using Stages = std::tuple<StageVector<11>, StageVector<5>, StageVector<3>, StageVector<3>, StageVector<2>>;

    static_assert (std::tuple_size_v<Stages> == maxStages, "one stage per order");
    static_assert (detail::stagesHaveTheirCounts<Stages> (stageCoefficientCounts, std::make_index_sequence<maxStages>()),
                   "each stage's type holds the coefficient count its design takes");

    Stages stages;
    std::array<HalfbandDesign, maxStages> designs;
    std::uint32_t numChannels = 0;
    std::uint32_t order = 1;
    std::uint32_t maxOrder = maxStages;
    std::uint32_t blockLength = 256;
    PairInterleavedBuffer workA, workB;
    HalfbandKernel kernel = getFastestHalfbandKernel();

private:
    void prepareBuffers();
    void setUpStages();

    /** Calls `function (stages)` with stage s's vector (s 1-based; none for other values). */
    template <typename Function>
    void withStage (std::uint32_t s, Function&& function);

    template <typename Function, std::size_t... index>
    void withStage (std::uint32_t s, Function&& function, std::index_sequence<index...>);
};

} // namespace polyrate
