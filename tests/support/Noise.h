#pragma once

// Uniform noise in [-1, 1] from a fixed seed, so that a test or benchmark sees the same signal
// on every run. Standard library only: the oversampling library's tests use it too.

#include <cstddef>
#include <random>
#include <vector>

namespace wavelith::test
{
/** `numChannels` channels of `length` values, drawn one channel after the other from one
    generator.
*/
inline std::vector<std::vector<double>> uniformNoiseChannels (std::size_t numChannels, std::size_t length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> distribution (-1.0, 1.0);
    std::vector<std::vector<double>> channels (numChannels, std::vector<double> (length));

    for (auto& channel : channels)
        for (auto& value : channel)
            value = distribution (generator);

    return channels;
}

inline std::vector<double> uniformNoise (std::size_t length, unsigned seed)
{
    return std::move (uniformNoiseChannels (1, length, seed)[0]);
}
} // namespace wavelith::test
