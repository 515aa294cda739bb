/*
 * Configures a cascade of 2x half-band stages and runs single stages of it over all channel pairs.
 * The constructor derives the stage designs, then sizes the two work buffers and builds one stage
 * object per channel pair; later configuration calls repeat only the parts they affect. The
 * derived cascades choose the order of stages and which buffer each one reads and writes. Because
 * stages differ in type by coefficient count, a run-time stage number is turned into the matching
 * vector by withStage().
 */
#include "polyrate/iir/IirCascadeBase.h"

#include <algorithm>

namespace polyrate
{
namespace
{
// Gives every pair its own stage object with the same coefficients and silent memories.
template <int NC>
void setUpStageVector (std::vector<AllpassHalfbandStage<NC>, AlignedAllocator<AllpassHalfbandStage<NC>>>& stages,
                       std::uint32_t numPairs, const HalfbandDesign& design)
{
    // Stages that survive the resize keep their old history, which is why each one is cleared
    // below.
    stages.resize (numPairs);
    // setCoefficients() reads NC values from this vector, so the design must yield at least NC of
    // them; the stage count table in the header is what ties the two together.
    const auto coefficients = designHalfbandCoefficients (design.attenuation, design.transition);

    for (auto& stage : stages)
    {
        stage.setCoefficients (coefficients.data());
        stage.clear();
    }
}

template <int NC>
void clearStageVector (std::vector<AllpassHalfbandStage<NC>, AlignedAllocator<AllpassHalfbandStage<NC>>>& stages) noexcept
{
    for (auto& stage : stages)
        stage.clear();
}

/** Runs one stage over every channel pair, up or down. */
template <int NC>
void runEveryPair (std::vector<AllpassHalfbandStage<NC>, AlignedAllocator<AllpassHalfbandStage<NC>>>& stages,
                   const PairInterleavedBuffer& input, PairInterleavedBuffer& output, std::uint32_t frames,
                   HalfbandKernel kernel, bool up) noexcept
{
    // The smallest of the three counts bounds the loop, so pairs missing from the stages or from
    // either buffer are skipped.
    const auto numPairs = std::min ({ (std::uint32_t) stages.size(), input.getNumPairs(), output.getNumPairs() });

    for (std::uint32_t p = 0; p < numPairs; ++p)
    {
        if (up)
            stages[p].upSample (input.getPair (p), output.getPair (p), frames, kernel);
        else
            stages[p].downSample (input.getPair (p), output.getPair (p), frames, kernel);
    }
}
} // namespace

//==============================================================================
template <typename Function, std::size_t... index>
void IirCascadeBase::withStage (std::uint32_t s, Function&& function, std::index_sequence<index...>)
{
    // Each stage has its own coefficient count, so its own vector type: one test per stage.
    (void) ((s == index + 1 ? (function (std::get<index> (stages)), true) : false) || ...);
}

// The function must accept any stage vector type, hence the generic lambdas at the call sites. A
// stage number outside 1..maxStages matches nothing and the call does nothing.
template <typename Function>
void IirCascadeBase::withStage (std::uint32_t s, Function&& function)
{
    withStage (s, std::forward<Function> (function), std::make_index_sequence<maxStages>());
}

IirCascadeBase::IirCascadeBase (std::uint32_t numChannelsToUse, std::uint32_t maxOrderToUse)
{
    auto transition = firstStageTransition;

    // The distance to 0.5 halves per stage: the transitions run 0.0443, 0.27215, 0.386075 and so
    // on, which is why later stages need fewer coefficients.
    for (auto& design : designs)
    {
        design = makeHalfbandDesign (stageAttenuation, transition);
        transition = (transition + 0.5) * 0.5;
    }

    if (maxOrderToUse >= 1 && maxOrderToUse <= maxStages)
        maxOrder = maxOrderToUse;

    // The work buffers get their channels here as well, not only at the first setNumChannels, so
    // that a cascade is usable as constructed.
    numChannels = numChannelsToUse;
    prepareBuffers();
    // Needs the designs and numChannels set above.
    setUpStages();
}

// Also silences every stage, even when the count is unchanged, since setUpStages() clears all
// memories.
void IirCascadeBase::setNumChannels (std::uint32_t n)
{
    numChannels = n;
    prepareBuffers();
    setUpStages();
}

void IirCascadeBase::setMaxOrder (std::uint32_t m)
{
    if (m < 1 || m > maxStages)
        return;

    maxOrder = m;
    prepareBuffers();
}

// Leaves the work buffers alone: their frame counts follow at the next prepareBuffers(), or in
// IirUpCascade at its next upSample().
void IirCascadeBase::setOrder (std::uint32_t k)
{
    if (k >= 1 && k <= maxStages)
        order = k;
}

// Stage memories survive, as only the buffers depend on the block length.
void IirCascadeBase::setBlockLength (std::uint32_t M)
{
    blockLength = M;
    prepareBuffers();
}

void IirCascadeBase::clear() noexcept
{
    for (std::uint32_t s = 1; s <= maxStages; ++s)
        withStage (s, [] (auto& stages) { clearStageVector (stages); });
}

void IirCascadeBase::setKernel (HalfbandKernel k) noexcept
{
    kernel = isHalfbandKernelSupported (k) ? k : HalfbandKernel::sse2;
}

//==============================================================================
void IirCascadeBase::prepareBuffers()
{
    for (auto* buffer : { &workA, &workB })
    {
        buffer->setNumChannels (numChannels);
        // Capacity follows the highest order, the frames in use the current one: with a block of
        // 256, maxOrder 5 and order 1, that is 8192 reserved and 512 in use.
        buffer->reserve (blockLength << maxOrder);
        buffer->setNumSamples (blockLength << order);
    }
}

void IirCascadeBase::setUpStages()
{
    // Rounds up so that an odd last channel gets a stage object too: 3 channels make 2 pairs.
    const auto numPairs = (numChannels + 1) / 2;

    for (std::uint32_t s = 1; s <= maxStages; ++s)
        withStage (s, [&] (auto& stages) { setUpStageVector (stages, numPairs, designs[s - 1]); });
}

std::uint32_t IirCascadeBase::getWorkCapacity() const noexcept
{
    // Stages alternate between the buffers, so a frame count has to fit the smaller one.
    return std::min (workA.getCapacity(), workB.getCapacity());
}

void IirCascadeBase::upSampleStage (std::uint32_t s, const PairInterleavedBuffer& input, PairInterleavedBuffer& output,
                                    std::uint32_t frames) noexcept
{
    withStage (s, [&] (auto& stages) { runEveryPair (stages, input, output, frames, kernel, true); });
}

void IirCascadeBase::upSampleFirstStage (const double* const* channels, PairInterleavedBuffer& output,
                                         std::uint32_t frames) noexcept
{
    // Stage 1 is fixed here, so its vector is taken directly without withStage().
    auto& stage1 = std::get<0> (stages);
    const auto numPairs = std::min ((std::uint32_t) stage1.size(), output.getNumPairs());

    // With 3 channels, pair 0 reads channels 0 and 1; pair 1 reads channel 2 and a null lane, so
    // channels[3] is never touched.
    for (std::uint32_t p = 0; p < numPairs; ++p)
    {
        // With an odd channel count the last pair's spare lane takes zeros.
        const auto* lane1 = 2 * p + 1 < numChannels ? channels[2 * p + 1] : nullptr;
        stage1[p].upSample (channels[2 * p], lane1, output.getPair (p), frames, kernel);
    }
}

void IirCascadeBase::downSampleStage (std::uint32_t s, const PairInterleavedBuffer& input, PairInterleavedBuffer& output,
                                      std::uint32_t frames) noexcept
{
    // Here frames counts output frames, so each pair reads twice as many from the input.
    withStage (s, [&] (auto& stages) { runEveryPair (stages, input, output, frames, kernel, false); });
}
} // namespace polyrate
