#include "polyrate/iir/IirUpCascade.h"

#include <algorithm>

namespace polyrate
{
IirUpCascade::IirUpCascade (std::uint32_t numChannelsToUse, std::uint32_t maxOrderToUse)
    : IirCascadeBase (numChannelsToUse, maxOrderToUse)
{
}

void IirUpCascade::upSample (const double* const* input, std::uint32_t numFrames) noexcept
{
    // The work buffers never grow here: everything is cut to the capacity they were prepared with.
    const auto capacity = (std::uint64_t) getWorkCapacity();
    const auto framesInUse = std::min ((std::uint64_t) std::max (blockLength, numFrames) << order, capacity);
    workA.setNumSamples ((std::uint32_t) framesInUse);
    workB.setNumSamples ((std::uint32_t) framesInUse);

    auto frames = std::min (numFrames, (std::uint32_t) (framesInUse >> order));

    if (frames == 0)
        return;

    // Stage 1 reads the plain channels itself (no interleaved copy first) and writes the buffer
    // that makes the last stage write workB.
    auto* source = (order & 1) != 0 ? &workB : &workA;
    auto* destination = (order & 1) != 0 ? &workA : &workB;
    upSampleFirstStage (input, *source, frames);

    for (std::uint32_t s = 2; s <= order; ++s)
    {
        frames *= 2;
        upSampleStage (s, *source, *destination, frames);
        std::swap (source, destination);
    }
}
} // namespace polyrate
