/*
 * Runs the half-band stages that the IIR up and down cascades share, handling channels two at a
 * time. Each of the five stages is a vector with one filter per channel pair, and a call for stage
 * s runs that stage's filter for each pair from an input to an output buffer. Channel count, block
 * length and order settle the shape of the two work buffers, while channel count and the designs
 * settle the filters. A change of channel count therefore rebuilds both, and a change of block
 * length or maximum order touches only the buffers.
 */
#include "polyrate/IirCascadeBase.h"

#include <algorithm>

namespace polyrate
{
namespace
{
template <int NC>
void setUpStageVector (std::vector<AllpassHalfbandStage<NC>, AlignedAllocator<AllpassHalfbandStage<NC>>>& stages,
                       std::uint32_t numPairs, const HalfbandDesign& design)
{
    // Existing filters are set up again together with new ones, so a call wipes the history of the
    // whole stage. The design is computed once and shared by all pairs.
    stages.resize (numPairs);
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

template <int NC>
std::uint32_t countPairs (const std::vector<AllpassHalfbandStage<NC>, AlignedAllocator<AllpassHalfbandStage<NC>>>& stages,
                          const PairInterleavedBuffer& input, const PairInterleavedBuffer& output) noexcept
{
    // Taking the smallest of the three counts keeps the loops inside the filters and both buffers
    // when their channel counts differ; surplus pairs are left unprocessed.
    return std::min ({ (std::uint32_t) stages.size(), input.getNumPairs(), output.getNumPairs() });
}

template <int NC>
void upSampleEveryPair (std::vector<AllpassHalfbandStage<NC>, AlignedAllocator<AllpassHalfbandStage<NC>>>& stages,
                        const PairInterleavedBuffer& input, PairInterleavedBuffer& output, std::uint32_t frames,
                        HalfbandKernel kernel) noexcept
{
    const auto numPairs = countPairs (stages, input, output);

    for (std::uint32_t p = 0; p < numPairs; ++p)
        stages[p].upSample (input.getPair (p), output.getPair (p), frames, kernel);
}

template <int NC>
void downSampleEveryPair (std::vector<AllpassHalfbandStage<NC>, AlignedAllocator<AllpassHalfbandStage<NC>>>& stages,
                          const PairInterleavedBuffer& input, PairInterleavedBuffer& output, std::uint32_t frames,
                          HalfbandKernel kernel) noexcept
{
    const auto numPairs = countPairs (stages, input, output);

    for (std::uint32_t p = 0; p < numPairs; ++p)
        stages[p].downSample (input.getPair (p), output.getPair (p), frames, kernel);
}
} // namespace

//==============================================================================
IirCascadeBase::IirCascadeBase (std::uint32_t numChannelsToUse, std::uint32_t maxOrderToUse)
{
    auto transition = firstStageTransition;

    for (auto& design : designs)
    {
        // Stage 1 gets the narrowest transition band because it works at the lowest rate. Each
        // further stage runs at twice the rate and may be laxer: a transition of 0.01 is followed
        // by 0.255 and then 0.3775, approaching 0.5.
        design = makeHalfbandDesign (stageAttenuation, transition);
        transition = (transition + 0.5) * 0.5;
    }

    // An argument outside 1 to maxStages is ignored and maxOrder keeps its initial value.
    if (maxOrderToUse >= 1 && maxOrderToUse <= maxStages)
        maxOrder = maxOrderToUse;

    // The work buffers get their channels here as well, not only at the first setNumChannels, so
    // that a cascade is usable as constructed.
    numChannels = numChannelsToUse;
    prepareBuffers();
    setUpStages();
}

void IirCascadeBase::setNumChannels (std::uint32_t n)
{
    // The count must be stored first, since both calls below read it. Filter history is lost even
    // when n equals the old count.
    numChannels = n;
    prepareBuffers();
    setUpStages();
}

void IirCascadeBase::setMaxOrder (std::uint32_t m)
{
    if (m < 1 || m > maxStages)
        return;

    // Only the buffers depend on maxOrder. All five stages exist whatever its value, so the
    // filters and their history stay untouched.
    maxOrder = m;
    prepareBuffers();
}

void IirCascadeBase::setOrder (std::uint32_t k)
{
    // Stores the order alone, without resizing the work buffers or clearing a filter.
    if (k >= 1 && k <= maxStages)
        order = k;
}

void IirCascadeBase::setBlockLength (std::uint32_t M)
{
    blockLength = M;
    prepareBuffers();
}

void IirCascadeBase::clear() noexcept
{
    // Covers all five stages, including those the current order does not use, so a later rise in
    // order meets no old audio.
    clearStageVector (stage1);
    clearStageVector (stage2);
    clearStageVector (stage3);
    clearStageVector (stage4);
    clearStageVector (stage5);
}

void IirCascadeBase::setKernel (HalfbandKernel k) noexcept
{
    // An unsupported kernel is replaced by sse2 here, once, so the stage calls can pass the member
    // on unchecked.
    kernel = isHalfbandKernelSupported (k) ? k : HalfbandKernel::sse2;
}

//==============================================================================
void IirCascadeBase::prepareBuffers()
{
    for (auto* buffer : { &workA, &workB })
    {
        buffer->setNumChannels (numChannels);
        // Room is made for the highest order before the length is set for the current one: 128
        // frames with maxOrder 5 reserve 4096, while order 1 uses 256.
        buffer->reserve (blockLength << maxOrder);
        buffer->setNumSamples (blockLength << order);
    }
}

void IirCascadeBase::setUpStages()
{
    // Rounds up so that an odd last channel gets a filter of its own: 3 channels need 2 pairs.
    const auto numPairs = (numChannels + 1) / 2;
    setUpStageVector (stage1, numPairs, designs[0]);
    setUpStageVector (stage2, numPairs, designs[1]);
    setUpStageVector (stage3, numPairs, designs[2]);
    setUpStageVector (stage4, numPairs, designs[3]);
    setUpStageVector (stage5, numPairs, designs[4]);
}

std::uint32_t IirCascadeBase::getWorkCapacity() const noexcept
{
    // A block has to fit both work buffers, so the smaller capacity counts.
    return std::min (workA.getCapacity(), workB.getCapacity());
}

void IirCascadeBase::upSampleStage (std::uint32_t s, const PairInterleavedBuffer& input, PairInterleavedBuffer& output,
                                    std::uint32_t frames) noexcept
{
    // Stage numbers start at 1, while designs is indexed from 0. Any number outside 1 to 5 leaves
    // the output as it was.
    switch (s)
    {
        case 1: upSampleEveryPair (stage1, input, output, frames, kernel); break;
        case 2: upSampleEveryPair (stage2, input, output, frames, kernel); break;
        case 3: upSampleEveryPair (stage3, input, output, frames, kernel); break;
        case 4: upSampleEveryPair (stage4, input, output, frames, kernel); break;
        case 5: upSampleEveryPair (stage5, input, output, frames, kernel); break;
        default: break;
    }
}

void IirCascadeBase::upSampleFirstStage (const double* const* channels, PairInterleavedBuffer& output,
                                         std::uint32_t frames) noexcept
{
    // Reads the caller's separate channel arrays directly, so the input needs no interleaving
    // pass. The channels array must hold numChannels pointers; it is not checked against the pair
    // count.
    const auto numPairs = std::min ((std::uint32_t) stage1.size(), output.getNumPairs());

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
    // Uses the same filter objects as upSampleStage, so one cascade object should serve one
    // direction only, or the histories would mix.
    switch (s)
    {
        case 1: downSampleEveryPair (stage1, input, output, frames, kernel); break;
        case 2: downSampleEveryPair (stage2, input, output, frames, kernel); break;
        case 3: downSampleEveryPair (stage3, input, output, frames, kernel); break;
        case 4: downSampleEveryPair (stage4, input, output, frames, kernel); break;
        case 5: downSampleEveryPair (stage5, input, output, frames, kernel); break;
        default: break;
    }
}
} // namespace polyrate
