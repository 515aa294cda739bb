#pragma once

#include "polyrate/fir/FirConverter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace polyrate::fir
{
//==============================================================================
/**
    What the up- and down-samplers of the linear-phase path share: one FirConverter per channel,
    all built for the same rate, transition band and run length, and the sizes derived from them.

    Converters are given runs of at most firBlockLength samples, the length they were built for.
*/
class ReSamplerBase
{
public:
    /** Stores the configuration; no converter exists until setup() runs.

        @param rate  output rate / input rate: 2^k for an up-sampler, 1/2^k for a down-sampler
    */
    ReSamplerBase (std::uint32_t numChannels, double transitionPercent, std::uint32_t firBlockLength, double rate);

    virtual ~ReSamplerBase();

    /** Destroys every converter and builds numChannels new ones. */
    virtual void setup();

    //==============================================================================
    /** Stores the transition band (percent) and rebuilds the converters through setup(). */
    void setTransitionPercent (double transitionPercent);

    /** Stores the longest run per converter call (0 counts as 1) and rebuilds the converters. */
    void setFirBlockLength (std::uint32_t firBlockLength);

    /** Stores the channel count and rebuilds the converters. */
    void setNumChannels (std::uint32_t numChannels);

    /** Stores maxInput as the longest input of one process call and derives the largest output
        of such a call from it.
    */
    void computeMaxOutputLength (std::uint32_t maxInput);

    /** Counts how many single-sample calls converter 0 needs before it returns output: its
        filling phase, in input samples. Converter 0 is cleared before and after; the others are
        not touched.

        @returns 0 when there is no converter
    */
    std::uint32_t probeLatency() noexcept;

    //==============================================================================
    double getRate() const noexcept { return rate; }
    std::uint32_t getNumChannels() const noexcept { return numChannels; }
    std::uint32_t getFirBlockLength() const noexcept { return firBlockLength; }
    double getTransitionPercent() const noexcept { return transitionPercent; }
    std::uint32_t getMaxOutputLength() const noexcept { return maxOutputLength; }
    std::uint32_t getMaxInputLength() const noexcept { return maxInputLength; }
    std::uint32_t getNumConverters() const noexcept { return (std::uint32_t) converters.size(); }

protected:
    double rate;
    std::uint32_t numChannels;
    std::uint32_t firBlockLength;
    double transitionPercent;
    std::vector<std::unique_ptr<FirConverter>> converters;
    std::uint32_t maxOutputLength = 0;
    std::uint32_t maxInputLength;
};
} // namespace polyrate::fir
