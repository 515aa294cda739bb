/*
 * Keeps one resampler per order and sends each call to the one currently selected. Settings are
 * stored in the set as well as passed on, because resize() builds later entries from the stored
 * values. Raising the maximum order sizes just the entries it adds, while changing the longest
 * input sizes them all. With no current resampler, up-sampling reports 0 frames and down-sampling
 * writes zeros.
 */
#include "polyrate/fir/TReSamplerPreAllocated.h"

#include <algorithm>
#include <type_traits>

namespace polyrate::fir
{
template <typename T>
TReSamplerPreAllocatedBase<T>::~TReSamplerPreAllocatedBase() = default;

template <typename T>
void TReSamplerPreAllocatedBase<T>::setNumChannels (std::uint32_t n)
{
    numChannels = n;

    for (auto& resampler : resamplers)
        resampler->setNumChannels (n);
}

template <typename T>
void TReSamplerPreAllocatedBase<T>::setFirBlockLength (std::uint32_t n)
{
    firBlockLength = n;

    for (auto& resampler : resamplers)
        resampler->setFirBlockLength (n);
}

template <typename T>
void TReSamplerPreAllocatedBase<T>::setTransitionPercent (double x)
{
    transitionPercent = x;

    for (auto& resampler : resamplers)
        resampler->setTransitionPercent (x);
}

template <typename T>
void TReSamplerPreAllocatedBase<T>::setOrder (std::uint32_t k) noexcept
{
    // The order is checked here but not when the set shrinks: with order 3 selected, setMaxOrder
    // (2) leaves getCurrent() null until a valid order is chosen or entry 3 exists again.
    if (k >= 1 && k <= resamplers.size())
        order = k;
}

template <typename T>
std::uint32_t TReSamplerPreAllocatedBase<T>::resize (std::uint32_t m)
{
    // Taking the minimum means this resize can only drop entries, so it never leaves null pointers
    // in the vector. Going from 3 entries to m = 5 keeps 0 to 2 and adds entries 3 and 4 with
    // factors 16 and 32.
    const auto kept = std::min<std::uint32_t> (m, getNumResamplers());
    resamplers.resize (kept);

    for (auto i = kept; i < m; ++i)
        resamplers.push_back (std::make_unique<T> (numChannels, transitionPercent, firBlockLength, (double) (1u << (i + 1))));

    return kept;
}

// The member templates are defined in this source file, so they must be instantiated here for the
// two types in use; another T would need its own line.
template class TReSamplerPreAllocatedBase<TUpSampler<double>>;
template class TReSamplerPreAllocatedBase<TDownSampler<double>>;

//==============================================================================
TUpSamplerPreAllocated<double>::~TUpSamplerPreAllocated() = default;

void TUpSamplerPreAllocated<double>::setMaxOrder (std::uint32_t m)
{
    // When m is not above the current count, resize returns m and the loop does nothing; surviving
    // entries keep their buffers.
    for (auto i = resize (m); i < m; ++i)
        resamplers[i]->prepareBuffers (maxInputLength);
}

void TUpSamplerPreAllocated<double>::setMaxInputLength (std::uint32_t n)
{
    maxInputLength = n;

    for (auto& resampler : resamplers)
        resampler->prepareBuffers (n);
}

std::uint32_t TUpSamplerPreAllocated<double>::process (const double* const* input, std::uint32_t n) noexcept
{
    auto* resampler = getCurrent();
    return resampler != nullptr ? resampler->process (input, n) : 0;
}

std::uint32_t TUpSamplerPreAllocated<double>::process (const double* const* input, std::uint32_t n,
                                                       PairInterleavedBuffer& interleaved) noexcept
{
    if (auto* resampler = getCurrent())
        return resampler->process (input, n, interleaved);

    // Emptying the buffer keeps the caller from reading frames of an earlier call as new output.
    interleaved.setNumSamples (0);
    return 0;
}

//==============================================================================
TDownSamplerPreAllocated<double>::~TDownSamplerPreAllocated() = default;

void TDownSamplerPreAllocated<double>::setMaxOrder (std::uint32_t m)
{
    for (auto i = resize (m); i < m; ++i)
        resamplers[i]->prepareBuffers (maxInputLength, requiredOutput);
}

void TDownSamplerPreAllocated<double>::setMaxInputLength (std::uint32_t n, std::uint32_t required)
{
    maxInputLength = n;
    requiredOutput = required;

    for (auto& resampler : resamplers)
        resampler->prepareBuffers (n, required);
}

namespace
{
template <typename Input>
void downSample (DownSampler* resampler, const Input& input, ChannelBuffer& output, std::uint32_t r)
{
    output.setNumSamples (r);

    // The resampler works on all its own channels, so both buffers must have at least that many: a
    // 2-channel resampler with a 1-channel output gives zeros, not an access past the pointer
    // array.
    if (resampler == nullptr || resampler->getNumChannels() > std::min (input.getNumChannels(), output.getNumChannels()))
    {
        output.fill (0.0);
        return;
    }

    // Plain channels go in as pointers plus a frame count, pair-interleaved input as the whole
    // buffer; the branch is chosen at compile time, so each Input needs to fit just its own
    // overload.
    if constexpr (std::is_same_v<Input, ChannelBuffer>)
        resampler->process (input.getPointers(), input.getNumFrames(), output.getPointers(), r);
    else
        resampler->process (input, output.getPointers(), r);
}
} // namespace

void TDownSamplerPreAllocated<double>::process (const ChannelBuffer& input, ChannelBuffer& output, std::uint32_t r)
{
    downSample (getCurrent(), input, output, r);
}

void TDownSamplerPreAllocated<double>::process (const PairInterleavedBuffer& input, ChannelBuffer& output, std::uint32_t r)
{
    downSample (getCurrent(), input, output, r);
}
} // namespace polyrate::fir
