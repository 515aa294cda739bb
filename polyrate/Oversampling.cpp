/*
 * Carries blocks up to 2^order times their rate and back, through FIR resamplers when linearPhase
 * is set, through IIR cascades otherwise, and by plain copies at order 0. The shared state is
 * settings: setOrder and setLinearPhase rewrite it, and upSample, downSample and the accessors for
 * their results choose a path from it, so neither setter may run between a conversion and the
 * fetching of its result. Construction configures the FIR sets, sizes the buffers, measures
 * latencies by running blocks through the resamplers, and selects the requested order last. A
 * result stays where its path leaves it, and the accessors return a reference to that place.
 */
#include "polyrate/Oversampling.h"

#include <algorithm>

namespace polyrate
{
namespace
{
OversamplingSettings sanitised (OversamplingSettings settings)
{
    // Only maxOrder is forced into range: 0 becomes 1 and 9 becomes 5. With at least 1, the
    // setOrder (1) calls in the constructor have an order to select, and with at most
    // maxSupportedOrder, latencyTable[k - 1] stays inside the table.
    settings.maxOrder = std::clamp<std::uint32_t> (settings.maxOrder, 1, maxSupportedOrder);
    return settings;
}

bool isInterleaved (SampleLayout layout) noexcept
{
    return layout == SampleLayout::interleaved;
}
} // namespace

//==============================================================================
TOversampling<double>::TOversampling (OversamplingSettings settingsToUse)
    : settings (sanitised (settingsToUse)),
      iirUp (settings.upChannelCount, settings.maxOrder),
      iirDown (settings.downChannelCount, settings.maxOrder)
{
    // settings is the first member declared, so both cascades above were already built from the
    // clamped maxOrder.
    const auto U = settings.upChannelCount, D = settings.downChannelCount;

    // The sets hold no resampler yet, so these only store the values setMaxOrder builds with.
    firUp.setNumChannels (U);
    firUp.setFirBlockLength (settings.firBlockLength);
    firUp.setTransitionPercent (settings.firTransitionPercent);
    firDown.setNumChannels (D);
    firDown.setFirBlockLength (settings.firBlockLength);
    firDown.setTransitionPercent (settings.firTransitionPercent);
    // Builds the resamplers, so it has to precede the setOrder calls below and prepareBuffers,
    // which asks firUp for the resampler of maxOrder.
    firUp.setMaxOrder (settings.maxOrder);
    firDown.setMaxOrder (settings.maxOrder);
    firUp.setOrder (1);
    firDown.setOrder (1);
    iirUp.setOrder (1);
    iirDown.setOrder (1);

    // A buffer that a layout does not need gets no channels. With the default layouts downPlainOut
    // still gets D channels, because the FIR down-sampler writes plain channels that downSample
    // interleaves afterwards.
    upInterleavedOut.setNumChannels (isInterleaved (settings.upOutputLayout) ? U : 0);
    upPlainOut.setNumChannels (! isInterleaved (settings.upOutputLayout) || isInterleaved (settings.upInputLayout) ? U : 0);
    downInterleavedOut.setNumChannels (! isInterleaved (settings.downOutputLayout) && isInterleaved (settings.downInputLayout) ? 0 : D);
    downPlainIn.setNumChannels (isInterleaved (settings.downInputLayout) ? D : 0);
    downPlainOut.setNumChannels (! isInterleaved (settings.downOutputLayout) && ! isInterleaved (settings.downInputLayout) ? 0 : D);

    // Sizes come first because measureLatencies already pushes full blocks through the FIR sets.
    prepareBuffers (settings.maxBlockLength);
    measureLatencies();
    // Reads the parameter and not settings.order, which measureLatencies leaves at maxOrder when
    // only one direction has channels.
    setOrder (settingsToUse.order);
}

TOversampling<double>::~TOversampling() = default;

//==============================================================================
void TOversampling<double>::setOrder (std::uint32_t n)
{
    // Kept so that a call with the unchanged order does not wipe the history of a running stream.
    const auto previousOrder = settings.order;
    settings.order = n;

    if (n == 0)
        return;

    // Selecting comes before clearing, since clearCurrentFirResamplers works on whatever order the
    // sets have selected.
    firUp.setOrder (n);
    firDown.setOrder (n);

    // The resamplers of the new order still hold whatever they last heard (their down-sampler's
    // FIFO a few hundred frames of it): on the linear-phase path that would replay old audio.
    if (settings.linearPhase && n != previousOrder)
        clearCurrentFirResamplers();

    if (n <= maxSupportedOrder)
    {
        iirUp.setOrder (n);
        iirDown.setOrder (n);
    }
}

void TOversampling<double>::setLinearPhase (bool linearPhase)
{
    // Repeating the current path must not clear anything, or every redundant call would interrupt
    // the audio.
    if (linearPhase == settings.linearPhase)
        return;

    settings.linearPhase = linearPhase;

    // At order 0 the choice is only stored. Nothing stale is heard later: on the linear-phase
    // path, the setOrder call that leaves 0 sees a changed order and clears the FIR pair itself.
    if (settings.order == 0)
        return;

    if (linearPhase)
    {
        // Both directions: the down-sampler of this order may hold audio from when the order was
        // last used on this path.
        clearCurrentFirResamplers();
        // The up cascade is cleared on leaving the IIR path and the down cascade on returning to
        // it, so both are silent when that path resumes.
        iirUp.clear();
    }
    else
    {
        // The FIR up-sampler can keep its history here, because switching back to linear phase at
        // a non-zero order clears both directions.
        if (auto* downSampler = firDown.getCurrent())
            downSampler->clear();

        iirDown.clear();
    }
}

void TOversampling<double>::clearCurrentFirResamplers() noexcept
{
    if (auto* upSampler = firUp.getCurrent())
        upSampler->clear();

    if (auto* downSampler = firDown.getCurrent())
        downSampler->clear();
}

void TOversampling<double>::setMaxBlockLength (std::uint32_t n)
{
    settings.maxBlockLength = n;
    prepareBuffers (n);
}

void TOversampling<double>::prepareBuffers (std::uint32_t M)
{
    // firUp must be sized before its top resampler is asked for its longest output, and that
    // length P is in turn the longest input firDown has to accept.
    iirUp.setBlockLength (M);
    iirDown.setBlockLength (M);
    firUp.setMaxInputLength (M);

    const auto* top = firUp.getResampler (settings.maxOrder);
    const auto P = top != nullptr ? top->getMaxOutputLength() : 0u;
    firDown.setMaxInputLength (P, M);

    // The IIR path yields exactly M << order frames, while the FIR count varies, so the larger
    // bound counts. With M = 128 and maxOrder = 5 the first term is 4096, which covers every lower
    // order too.
    const auto C = std::max (M << settings.maxOrder, P);
    downInterleavedOut.reserve (C);
    downPlainOut.reserve (C);
    downPlainIn.reserve (C);
    upInterleavedOut.reserve (C);
    upPlainOut.reserve (C);
}

//==============================================================================
std::uint32_t TOversampling<double>::upSample (const double* const* input, std::uint32_t n)
{
    const auto U = settings.upChannelCount;
    const bool plainOut = ! isInterleaved (settings.upOutputLayout);

    // Order 0 still copies into the engine's own buffer, so processing the result in place leaves
    // the caller's input untouched.
    if (settings.order == 0)
    {
        if (plainOut)
        {
            upPlainOut.setNumSamples (n);

            for (std::uint32_t c = 0; c < std::min (U, upPlainOut.getNumChannels()); ++c)
                std::copy (input[c], input[c] + n, upPlainOut.getChannel (c));
        }
        else
        {
            upInterleavedOut.setNumSamples (n);
            upInterleavedOut.interleave (input, U, n);
        }

        return n;
    }

    // For plain output the FIR result remains in the resampler, where upSampledPlainOutput finds
    // it; otherwise it is written to upInterleavedOut.
    if (settings.linearPhase)
        return plainOut ? firUp.process (input, n) : firUp.process (input, n, upInterleavedOut);

    iirUp.upSample (input, n);
    const auto frames = n << settings.order;

    // The cascade's result is already pair-interleaved in work B, which upSampledOutput returns
    // directly, so only the plain layout needs a copy. For n = 128 at order 3 that is 1024 frames.
    if (plainOut)
    {
        upPlainOut.setNumSamples (frames);
        iirUp.getWorkB().deinterleave (upPlainOut.getPointers(), U, frames);
    }

    return frames;
}

// The condition mirrors the branches of upSample. The buffer returned depends on the current order
// and path, so a reference must be fetched again after either changes.
PairInterleavedBuffer& TOversampling<double>::upSampledOutput() noexcept
{
    return settings.order == 0 || settings.linearPhase ? upInterleavedOut : iirUp.getWorkB();
}

const ChannelBuffer& TOversampling<double>::upSampledPlainOutput() noexcept
{
    // firActive is false at order 0, where upSample has written to upPlainOut even if linearPhase
    // is set.
    if (firActive())
        if (const auto* upSampler = firUp.getCurrent())
            return upSampler->getOutput();

    return upPlainOut;
}

void TOversampling<double>::downSample (const PairInterleavedBuffer& input, std::uint32_t n)
{
    const auto D = settings.downChannelCount;

    if (settings.order == 0)
    {
        downInterleavedOut.setNumSamples (n);
        // An odd channel count rounds up to a whole pair: D = 3 needs 2 pairs. The smaller of the
        // two buffers limits the copy.
        const auto pairs = std::min ({ (D + 1) / 2, downInterleavedOut.getNumPairs(), input.getNumPairs() });
        const auto frames = std::min (n, input.getNumFrames());

        for (std::uint32_t p = 0; p < pairs; ++p)
        {
            auto* destination = downInterleavedOut.getPair (p);
            std::copy (input.getPair (p), input.getPair (p) + 2 * (std::size_t) frames, destination);
            // Input shorter than n is made up with zeros at the end, so no frames of an earlier
            // block show through.
            std::fill (destination + 2 * (std::size_t) frames, destination + 2 * (std::size_t) n, 0.0);
        }

        return;
    }

    if (settings.linearPhase)
    {
        downPlainOut.setNumSamples (n);

        // The converters read the frames where they lie; only input that cannot feed every
        // channel goes the old way, through the plain copy.
        if (downPlainIn.getNumChannels() > 0 && input.getNumChannels() >= downPlainIn.getNumChannels())
        {
            firDown.process (input, downPlainOut, n);
        }
        else
        {
            const auto f = input.getNumFrames();
            downPlainIn.setNumSamples (f);
            input.deinterleave (downPlainIn.getPointers(), downPlainIn.getNumChannels(), f);
            firDown.process (downPlainIn, downPlainOut, n);
        }

        // There are no pairs when the output is plain and the input interleaved; the result then
        // stays in downPlainOut.
        if (downInterleavedOut.getNumPairs() > 0)
        {
            downInterleavedOut.setNumSamples (n);
            downInterleavedOut.interleave (downPlainOut.getPointers(), D, n);
        }

        return;
    }

    iirDown.downSample (input);
}

PairInterleavedBuffer& TOversampling<double>::downSampledOutput() noexcept
{
    return settings.order == 0 || settings.linearPhase ? downInterleavedOut : iirDown.getWorkA();
}

std::uint32_t TOversampling<double>::latencySamples() const noexcept
{
    // firActive is tested first and rules out order 0, for which order - 1 would wrap round. Order
    // 2 reads entry 1.
    return firActive() && settings.order <= latencyTable.size() ? latencyTable[settings.order - 1] : 0;
}

std::uint32_t TOversampling<double>::maxLatencySamples() const noexcept
{
    const auto orders = std::min<std::size_t> (settings.maxOrder, latencyTable.size());
    // Searches only the entries for orders up to maxOrder, without assuming that latency grows
    // with the order.
    return orders == 0 ? 0 : *std::max_element (latencyTable.begin(), latencyTable.begin() + (std::ptrdiff_t) orders);
}

//==============================================================================
void TOversampling<double>::measureLatencies()
{
    const auto U = settings.upChannelCount, D = settings.downChannelCount;

    if (U > 0 && D > 0)
    {
        // A step through both directions of every order: the leading zeros of the result are the
        // round trip's latency.
        const auto rememberedLinearPhase = settings.linearPhase;
        const auto rememberedOrder = settings.order;
        // Must precede the loop: setOrder clears the FIR pair of a newly chosen order only on the
        // linear-phase path.
        setLinearPhase (true);

        // A block length of 0 would never get anywhere.
        const auto M = std::max<std::uint32_t> (1, settings.maxBlockLength);
        ChannelBuffer step (U, M), output (D, M);
        step.fill (1.0);

        for (std::uint32_t k = 1; k <= settings.maxOrder; ++k)
        {
            setOrder (k);
            std::uint64_t total = 0;

            // Far beyond any filling phase; only broken filters could reach it.
            for (int block = 0; block < 1 << 16; ++block)
            {
                output.fill (0.0);
                firUp.process (step.getPointers(), M);
                // A copy is taken because the down-sampler wants D channels while this output has
                // U. Only channel 0 is examined below.
                auto copy = firUp.getCurrent()->getOutput();
                copy.setNumChannels (D);
                firDown.process (copy, output, M);

                const auto* first = output.getChannel (0);
                // Comparing with exactly 0.0 works because DownSampler fills a shortfall with
                // exact zeros. With M = 128, two silent blocks and a first non-zero sample at
                // index 40 of the third give 128 + 128 + 40 = 296.
                const auto* found = std::find_if (first, first + M, [] (double x) { return ! (x == 0.0); });

                if (found != first + M)
                {
                    total += (std::uint64_t) (found - first);
                    break;
                }

                total += M;
            }

            latencyTable[k - 1] = (std::uint32_t) total;
        }

        setLinearPhase (rememberedLinearPhase);
        setOrder (rememberedOrder);
    }
    else if (U > 0 || D > 0)
    {
        for (std::uint32_t k = 1; k <= settings.maxOrder; ++k)
        {
            setOrder (k);
            // The down-sampler's figure is divided by 2^k to count in samples of the low rate: 800
            // at order 3 becomes 100.
            latencyTable[k - 1] = U > 0 ? firUp.getCurrent()->probeLatency() : firDown.getCurrent()->probeLatency() >> k;
        }
    }

    // The step would otherwise still ring in the resamplers when the linear-phase path is first
    // used: a full-scale DC thump at the start of the first block.
    for (std::uint32_t k = 1; k <= settings.maxOrder; ++k)
    {
        firUp.getResampler (k)->clear();
        firDown.getResampler (k)->clear();
    }
}
} // namespace polyrate
