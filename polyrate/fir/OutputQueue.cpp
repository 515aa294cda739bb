#include "polyrate/fir/OutputQueue.h"

#include <algorithm>
#include <cstring>

namespace polyrate::fir
{
OutputQueue::OutputQueue (std::uint32_t capacity, std::uint32_t maxAppendedToUse)
    : samples (std::max (capacity, maxAppendedToUse), 0.0), maxAppended (maxAppendedToUse)
{
}

void OutputQueue::beginCall() noexcept
{
    // Compacting only when the end is near keeps the moves rare.
    if (writePosition + maxAppended > samples.size())
    {
        const auto waiting = getNumWaiting();
        std::memmove (samples.data(), samples.data() + readPosition, waiting * sizeof (double));
        readPosition = 0;
        writePosition = waiting;
    }
}

void OutputQueue::commit (std::uint32_t count) noexcept
{
    count = std::min (count, (std::uint32_t) samples.size() - writePosition);

    // Samples are only dropped before the first one is kept, so nothing waits yet and skipping
    // them at the front is the same as never appending them.
    const auto dropped = (std::uint32_t) std::min<std::uint64_t> (toDrop, count);
    toDrop -= dropped;
    readPosition += dropped;
    writePosition += count;
}

double* OutputQueue::take (std::uint32_t& count) noexcept
{
    count = std::min (count, getNumWaiting());
    auto* first = samples.data() + readPosition;
    readPosition += count;

    // Nothing waits: the next call may start again at the front (the handed-out samples stay
    // valid until then).
    if (readPosition == writePosition)
        readPosition = writePosition = 0;

    return first;
}

void OutputQueue::reset (std::uint64_t samplesToDrop) noexcept
{
    readPosition = writePosition = 0;
    toDrop = samplesToDrop;
}
} // namespace polyrate::fir
