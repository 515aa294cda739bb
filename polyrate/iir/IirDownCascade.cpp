#include "polyrate/iir/IirDownCascade.h"

#include <algorithm>

namespace polyrate
{
IirDownCascade::IirDownCascade (std::uint32_t numChannelsToUse, std::uint32_t maxOrderToUse)
    : IirCascadeBase (numChannelsToUse, maxOrderToUse)
{
}

void IirDownCascade::downSample (const PairInterleavedBuffer& input) noexcept
{
    const auto capacity = getWorkCapacity();
    auto frames = input.getNumFrames();

    // Every stage must have a frame to write, or no stage runs: a stage always processes one.
    if ((frames >> order) == 0 || capacity == 0)
        return;

    // Start in the buffer that makes stage 1 write workA.
    const PairInterleavedBuffer* source = &input;
    auto* destination = (order & 1) != 0 ? &workA : &workB;
    auto* other = (order & 1) != 0 ? &workB : &workA;

    for (auto s = order; s >= 1; --s)
    {
        frames = std::min (frames / 2, capacity);
        downSampleStage (s, *source, *destination, frames);
        source = destination;
        std::swap (destination, other);
    }
}
} // namespace polyrate
