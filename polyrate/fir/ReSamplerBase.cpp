/*
 * Holds a resampler's configuration and one converter per channel. The setters store their value
 * and then call the virtual setup(), so a derived class that overrides it can refit its own
 * buffers to the new converters in the same call. The output bound is taken from a converter, so
 * it has to be computed again after a rebuild.
 */
#include "polyrate/fir/ReSamplerBase.h"

#include <algorithm>

namespace polyrate::fir
{
ReSamplerBase::ReSamplerBase (std::uint32_t numChannelsToUse, double transitionPercentToUse,
                              std::uint32_t firBlockLengthToUse, double rateToUse)
    : rate (rateToUse),
      numChannels (numChannelsToUse),
      firBlockLength (std::max<std::uint32_t> (1, firBlockLengthToUse)),
      transitionPercent (transitionPercentToUse),
      maxInputLength (firBlockLength)
{
}

ReSamplerBase::~ReSamplerBase() = default;

void ReSamplerBase::setup()
{
    converters.clear();
    converters.reserve (numChannels);

    for (std::uint32_t channel = 0; channel < numChannels; ++channel)
        converters.push_back (std::make_unique<FirConverter> (1.0, rate, firBlockLength, transitionPercent));
}

void ReSamplerBase::setTransitionPercent (double x)
{
    transitionPercent = x;
    setup();
}

void ReSamplerBase::setFirBlockLength (std::uint32_t n)
{
    // A run length of 0 would never move the input on.
    firBlockLength = std::max<std::uint32_t> (1, n);
    setup();
}

void ReSamplerBase::setNumChannels (std::uint32_t n)
{
    numChannels = n;
    setup();
}

void ReSamplerBase::computeMaxOutputLength (std::uint32_t maxInput)
{
    maxInputLength = maxInput;

    // The bound is the number of runs, rounded up, times the most one full run can yield: with
    // runs of 1024, an input of 2500 needs (2500 + 1023) / 1024 = 3 runs.
    if (converters.empty())
        maxOutputLength = (std::uint32_t) (firBlockLength * rate);
    else
        maxOutputLength = converters.front()->getMaxOutLen (firBlockLength) * ((maxInput + firBlockLength - 1) / firBlockLength);
}

std::uint32_t ReSamplerBase::probeLatency() noexcept
{
    if (converters.empty())
        return 0;

    auto& converter = *converters.front();
    converter.clear();

    // Far beyond any filling phase; only a broken converter could reach it.
    constexpr std::uint32_t limit = 1u << 24;
    const double silence = 0.0;
    std::uint32_t calls = 0;

    // The call that first returns output ends the loop uncounted: if the fifth call is the first
    // to yield, the result is 4.
    for (double* output = nullptr; calls < limit && converter.process (&silence, 1, output) == 0;)
        ++calls;

    converter.clear();
    return calls;
}
} // namespace polyrate::fir
