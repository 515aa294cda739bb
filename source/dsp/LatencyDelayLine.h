#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    Delays stereo audio by a whole number of samples, without allocating while it runs.

    The processor keeps one fed with its input at all times, so that the bypassed signal is the
    input delayed by exactly the latency the host compensates, and switching bypass on or off
    keeps dry and processed audio aligned.
*/
class LatencyDelayLine
{
public:
    /** Makes room for delays up to maxDelay samples and clears the history. Allocates. */
    void setMaximumDelay (int maxDelay)
    {
        std::uint32_t size = 1;

        while (size < (std::uint32_t) std::max (maxDelay, 0) + 1)
            size <<= 1;

        for (auto& channel : history)
            channel.assign (size, 0.0);

        mask = size - 1;
        writePosition = 0;
        delay = std::min (delay, (int) mask);
    }

    /** The delay to apply from now on, 0 up to the maximum. */
    void setDelay (int newDelay) noexcept { delay = std::clamp (newDelay, 0, (int) mask); }

    int getDelay() const noexcept { return delay; }

    /** Clears the history. */
    void clear() noexcept
    {
        for (auto& channel : history)
            std::fill (channel.begin(), channel.end(), 0.0);
    }

    /** Records input without producing output (while the processed path runs). */
    template <typename Sample>
    void write (const Sample* const* channels, int numChannels, int numSamples) noexcept
    {
        for (int c = 0; c < std::min (numChannels, 2); ++c)
        {
            auto* ring = history[(size_t) c].data();
            auto position = writePosition;

            for (int i = 0; i < numSamples; ++i, position = (position + 1) & mask)
                ring[position] = (double) channels[c][i];
        }

        writePosition = (writePosition + (std::uint32_t) numSamples) & mask;
    }

    /** Replaces the input by the input delayed by getDelay() samples, in place. */
    template <typename Sample>
    void process (Sample* const* channels, int numChannels, int numSamples) noexcept
    {
        for (int c = 0; c < std::min (numChannels, 2); ++c)
        {
            auto* ring = history[(size_t) c].data();
            auto position = writePosition;

            for (int i = 0; i < numSamples; ++i, position = (position + 1) & mask)
            {
                ring[position] = (double) channels[c][i];
                channels[c][i] = (Sample) ring[(position - (std::uint32_t) delay) & mask];
            }
        }

        writePosition = (writePosition + (std::uint32_t) numSamples) & mask;
    }

private:
    std::vector<double> history[2] { std::vector<double> (1, 0.0), std::vector<double> (1, 0.0) };
    std::uint32_t mask = 0;
    std::uint32_t writePosition = 0;
    int delay = 0;
};

} // namespace wavelith
