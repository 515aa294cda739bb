#pragma once

#include "polyrate/iir/HalfbandDesign.h"
#include "polyrate/iir/IirCascadeBase.h"

#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__MINGW32__)
 #include <immintrin.h>
#endif

namespace polyrate::test
{
/** a·b + c rounded once. MinGW's std::fma is computed in 80-bit long double and so rounds twice
    now and then; the processor's own instruction does not (only used where it is supported).
*/
#if defined(__MINGW32__)
__attribute__ ((target ("fma"))) inline double fusedMultiplyAdd (double a, double b, double c)
{
    return _mm_cvtsd_f64 (_mm_fmadd_sd (_mm_set_sd (a), _mm_set_sd (b), _mm_set_sd (c)));
}
#else
inline double fusedMultiplyAdd (double a, double b, double c) { return std::fma (a, b, c); }
#endif

//==============================================================================
/**
    The library's up and down cascades of half-band stages written plainly: one channel at a time, section
    counts known only at run time, no vectors, every section exactly y = (u - y')·c + u', or,
    in the fused form, y = (c·u + u') - c·y' with the two fused multiply-adds of the AVX2/FMA
    kernels.

    The reference the tests compare the vectorised cascades with, and the baseline of the
    benchmark. Stage memories are kept per stage and channel, so changing the order resumes an
    idle stage from its history, as the library does.
*/
class ScalarHalfbandCascade
{
public:
    /** How every section rounds. */
    enum class Rounding
    {
        plain,
        fusedMultiplyAdd
    };

    /** numChannels channels of up to maxBaseFrames base-rate frames per call, order 1. */
    ScalarHalfbandCascade (int numChannels, int maxBaseFrames, Rounding roundingToUse = Rounding::plain)
        : channels ((std::size_t) numChannels), rounding (roundingToUse)
    {
        auto transition = IirCascadeBase::firstStageTransition;

        for (auto& coefficients : stageCoefficients)
        {
            coefficients = designHalfbandCoefficients (IirCascadeBase::stageAttenuation, transition);
            transition = (transition + 0.5) * 0.5;
        }

        for (auto& channel : channels)
        {
            for (int s = 0; s < numStages; ++s)
            {
                channel.upMemories[s].assign (2 + stageCoefficients[s].size(), 0.0);
                channel.downMemories[s].assign (2 + stageCoefficients[s].size(), 0.0);
            }

            for (auto& buffer : channel.work)
                buffer.resize ((std::size_t) maxBaseFrames << numStages);
        }
    }

    void setOrder (int k) { order = k; }
    int getOrder() const { return order; }

    void clear()
    {
        for (auto& channel : channels)
        {
            for (auto& memory : channel.upMemories)
                memory.assign (memory.size(), 0.0);

            for (auto& memory : channel.downMemories)
                memory.assign (memory.size(), 0.0);
        }
    }

    /** Raises n frames of one channel by 2^order; returns the n · 2^order frames, valid until
        the next call for that channel.
    */
    const double* upSample (int channelIndex, const double* input, int n)
    {
        auto& channel = channels[(std::size_t) channelIndex];
        const double* source = input;

        for (int s = 0; s < order; ++s)
        {
            auto* destination = channel.work[s & 1].data();

            for (int j = 0; j < n << s; ++j)
            {
                destination[2 * j] = runChain (s, channel.upMemories[s], 0, source[j]);
                destination[2 * j + 1] = runChain (s, channel.upMemories[s], 1, source[j]);
            }

            source = destination;
        }

        return source;
    }

    /** Lowers numFrames frames of one channel by 2^order into output (numFrames / 2^order). */
    void downSample (int channelIndex, const double* input, int numFrames, double* output)
    {
        auto& channel = channels[(std::size_t) channelIndex];
        const double* source = input;

        for (int s = order - 1; s >= 0; --s)
        {
            numFrames /= 2;
            auto* destination = s == 0 ? output : channel.work[2 + (s & 1)].data();

            for (int j = 0; j < numFrames; ++j)
            {
                const auto a = runChain (s, channel.downMemories[s], 0, source[2 * j + 1]);
                const auto b = runChain (s, channel.downMemories[s], 1, source[2 * j]);
                destination[j] = 0.5 * (a + b);
            }

            source = destination;
        }
    }

private:
    static constexpr int numStages = 5;

    struct Channel
    {
        // Per stage, for each direction: the input memories of chains A and B, then the previous
        // output of every section.
        std::vector<double> upMemories[numStages];
        std::vector<double> downMemories[numStages];
        // Two buffers for up-sampling, two for down-sampling.
        std::vector<double> work[4];
    };

    double runChain (int s, std::vector<double>& memories, int chain, double x) const
    {
        const auto& coefficients = stageCoefficients[s];
        auto* memory = memories.data();
        auto previousInput = memory[chain];
        memory[chain] = x;
        auto u = x;

        for (std::size_t i = (std::size_t) chain; i < coefficients.size(); i += 2)
        {
            const auto c = coefficients[i];
            const auto y = rounding == Rounding::plain ? (u - memory[2 + i]) * c + previousInput
                                                       : fusedMultiplyAdd (-c, memory[2 + i], fusedMultiplyAdd (c, u, previousInput));
            previousInput = memory[2 + i];
            memory[2 + i] = y;
            u = y;
        }

        return u;
    }

    std::vector<double> stageCoefficients[numStages];
    std::vector<Channel> channels;
    Rounding rounding;
    int order = 1;
};
} // namespace polyrate::test
