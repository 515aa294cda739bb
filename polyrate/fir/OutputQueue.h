#pragma once

#include "polyrate/AlignedAllocator.h"

#include <cstdint>

namespace polyrate::fir
{
//==============================================================================
/**
    The output side of a converter: produced samples wait here until they are handed out, and the
    first samples of a stream (the filter delay) are dropped on their way in. Handed-out samples
    stay contiguous and in place until the next call.
*/
class OutputQueue
{
public:
    /** @param capacity     the most samples the queue holds, waiting and appended in one call
        @param maxAppended  the most samples one call appends
    */
    OutputQueue (std::uint32_t capacity, std::uint32_t maxAppended);

    /** Called once before each call's appends: makes room for maxAppended more samples. */
    void beginCall() noexcept;

    /** Where the next samples go: producers write straight here, then commit what they wrote.
        Between beginCall and the next beginCall, at most maxAppended samples fit.
    */
    double* getWritePointer() noexcept { return samples.data() + writePosition; }

    /** Appends the `count` samples written at getWritePointer(), dropping them while the count to
        drop is not used up.
    */
    void commit (std::uint32_t count) noexcept;

    /** Hands out the oldest `count` waiting samples (fewer if fewer wait). */
    double* take (std::uint32_t& count) noexcept;

    /** Empties the queue and sets the number of samples to drop. */
    void reset (std::uint64_t samplesToDrop) noexcept;

    std::uint32_t getNumWaiting() const noexcept { return writePosition - readPosition; }

private:
    AlignedVector<double> samples;
    std::uint32_t maxAppended, readPosition = 0, writePosition = 0;
    std::uint64_t toDrop = 0;
};
} // namespace polyrate::fir
