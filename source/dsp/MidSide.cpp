/*
 * Converts a stereo pair to mid and side and back, sample by sample in place.
 */
#include "dsp/MidSide.h"

namespace wavelith
{
void encodeMidSide (double* channel0, double* channel1, std::uint32_t numSamples) noexcept
{
    if (channel0 == nullptr || channel1 == nullptr)
        return;

    for (std::uint32_t i = 0; i < numSamples; ++i)
    {
        // Both inputs are read before either is overwritten, since the second result needs them
        // too.
        const auto left = channel0[i];
        const auto right = channel1[i];
        // Left 1 and right 0.5 give mid 0.75 and side 0.25, which decode to 1 and 0.5.
        channel0[i] = (left + right) * 0.5;
        channel1[i] = (left - right) * 0.5;
    }
}

void decodeMidSide (double* channel0, double* channel1, std::uint32_t numSamples) noexcept
{
    if (channel0 == nullptr || channel1 == nullptr)
        return;

    for (std::uint32_t i = 0; i < numSamples; ++i)
    {
        const auto mid = channel0[i];
        const auto side = channel1[i];
        channel0[i] = mid + side;
        channel1[i] = mid - side;
    }
}

} // namespace wavelith
