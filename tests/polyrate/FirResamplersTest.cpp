/*
 * Compares block-wise FIR up- and down-samplers with a single converter that gets a whole channel
 * in one call, so that a gap, a repeat or a wrong split into runs shows as a differing sample.
 * Seeded noise is cut into blocks, passed through the resampler, and the delivered frames are
 * joined again before the comparison. Further tests cover clearing, the latency probe, zero
 * channels, the sets that hold one resampler per order, and allocations during processing. The
 * resamplers that process audio here get their buffers prepared first, and keep their filter
 * history from call to call.
 */
#include "polyrate/fir/TReSamplerPreAllocated.h"
#include "support/AllocationCounter.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using polyrate::ChannelBuffer;
using polyrate::fir::DownSampler;
using polyrate::fir::FirConverter;
using polyrate::fir::TDownSamplerPreAllocated;
using polyrate::fir::TUpSamplerPreAllocated;
using polyrate::fir::UpSampler;

namespace
{
// Shared by the resamplers and the reference converters: with different transitions their filters
// would differ, and the sample comparisons would mean nothing.
constexpr double transitionPercent = 4.0;

// At 2x both channels go through one pair converter, which rounds a little differently from the
// single-channel reference and from one channel to the other: within 1e-14 of full scale.
bool sameToRounding (double a, double b)
{
    // The limit is absolute, not relative to the sample. A NaN on either side makes the comparison
    // false, so it counts as a mismatch.
    return std::abs (a - b) <= 1.0e-14;
}

ChannelBuffer noiseBuffer (std::uint32_t channels, std::uint32_t frames, unsigned seed)
{
    const auto noise = wavelith::test::uniformNoiseChannels (channels, frames, seed);
    ChannelBuffer buffer (channels, frames);

    for (std::uint32_t c = 0; c < channels; ++c)
        std::copy (noise[c].begin(), noise[c].end(), buffer.getChannel (c));

    return buffer;
}

// The continuous stream one converter makes of a whole channel, as the reference for what the
// resamplers deliver.
std::vector<double> referenceStream (double rate, const double* input, std::uint32_t length)
{
    // The maximum input length is the whole channel, so one process() call takes it all and no
    // block boundary can affect the reference.
    FirConverter converter (1.0, rate, length, transitionPercent);
    double* output = nullptr;
    const auto count = converter.process (input, length, output);
    // The frames are copied into the vector here, while the converter that handed out the pointer
    // still exists. What is still inside the filter is not flushed, so the stream ends short of
    // rate * length.
    return { output, output + count };
}

// The result points into storage, so it holds only until storage is next resized or destroyed.
// Callers keep one vector across the loop and use the pointers at once. The offset is not checked
// against the buffer's length.
const double* const* offsetPointers (const ChannelBuffer& buffer, std::uint32_t offset, std::vector<const double*>& storage)
{
    storage.resize (buffer.getNumChannels());

    for (std::uint32_t c = 0; c < buffer.getNumChannels(); ++c)
        storage[c] = buffer.getChannel (c) + offset;

    return storage.data();
}
} // namespace

//==============================================================================
// A fresh up-sampler returns fewer frames while its converters fill, then factor * n per call;
// splitting into runs shorter than the block changes nothing.
TEST (FirUpSampler, FillsThenReturnsFactorTimesTheInputInEveryChannel)
{
    // firBlockLength is the longest run inside the resampler, blockLength what the test passes per
    // call. With 100 and 256 a block needs at least three runs; with 1024 it fits into one.
    struct Case
    {
        std::uint32_t order, firBlockLength, blockLength;
    };

    for (const auto& test : { Case { 1, 1024, 256 }, Case { 3, 1024, 64 }, Case { 2, 100, 256 }, Case { 5, 1024, 1 } })
    {
        SCOPED_TRACE ("order " + std::to_string (test.order) + ", runs of " + std::to_string (test.firBlockLength));
        const auto factor = 1u << test.order;
        const std::uint32_t total = 6000;
        auto input = noiseBuffer (2, total, 1);
        // Both channels carry the same noise, so one reference serves for both, and the two
        // outputs can be compared with each other.
        std::copy (input.getChannel (0), input.getChannel (0) + total, input.getChannel (1) + 0);

        UpSampler upSampler (2, transitionPercent, test.firBlockLength, factor);
        upSampler.prepareBuffers (test.blockLength);
        const auto reference = referenceStream (factor, input.getChannel (0), total);
        std::vector<double> delivered;
        std::vector<const double*> pointers;
        bool filled = false;

        // A remainder shorter than a block is left out: with blocks of 256, 23 calls use 5888 of
        // the 6000 frames.
        for (std::uint32_t offset = 0; offset + test.blockLength <= total; offset += test.blockLength)
        {
            const auto count = upSampler.process (offset == 0 ? input.getPointers() : offsetPointers (input, offset, pointers), test.blockLength);
            ASSERT_EQ (upSampler.getOutput().getNumFrames(), count);
            ASSERT_LE (count, upSampler.getMaxOutputLength());

            if (offset == 0)
            {
                // The first call has to hold frames back. A full count here would mean that the
                // filling phase is missing.
                EXPECT_LT (count, factor * test.blockLength);
            }

            // Tested before filled is updated, so the call that returns the first frames may still
            // be a partial one. From the next call on, the count must be exactly factor *
            // blockLength.
            if (filled)
            {
                ASSERT_EQ (count, factor * test.blockLength);
            }

            filled = filled || count > 0;
            const auto& output = upSampler.getOutput();
            ASSERT_TRUE (std::equal (output.getChannel (0), output.getChannel (0) + count, output.getChannel (1), sameToRounding));
            delivered.insert (delivered.end(), output.getChannel (0), output.getChannel (0) + count);
        }

        // Keeps the comparison below from passing on an empty or very short stream: at factor 2
        // more than 6000 frames must have arrived.
        ASSERT_GT (delivered.size(), total * factor / 2);
        // The reference has seen the full 6000 frames, the up-sampler no more than that, so the
        // delivered stream is compared with the reference's beginning.
        EXPECT_TRUE (std::equal (delivered.begin(), delivered.end(), reference.begin(), sameToRounding));
    }
}

//==============================================================================
// Whatever the converters return, every call delivers exactly r frames: zeros at the front while
// they fill, then their stream without gap or repeat. Frames beyond r wait in the FIFO and come
// first in the next call.
TEST (FirDownSampler, DeliversExactlyTheFramesAskedForAsOneDelayedStream)
{
    // A call yields inputPerCall / 2^order frames once the converters are full. 256 / 2 = 128
    // meets a request of 128 exactly, while a request of 100 leaves 28 frames over; 2048 / 8 = 256
    // against 200 leaves 56.
    struct Case
    {
        const char* name;
        std::uint32_t order, firBlockLength, inputPerCall, requested;
    };

    for (const auto& test : { Case { "one run, yield = request", 1, 1024, 256, 128 },
                              Case { "several runs", 2, 100, 512, 128 },
                              Case { "surplus kept in the FIFO", 1, 1024, 256, 100 },
                              Case { "surplus over several runs", 3, 300, 2048, 200 } })
    {
        SCOPED_TRACE (test.name);
        const auto factor = 1u << test.order;
        const std::uint32_t calls = 60, total = calls * test.inputPerCall;
        const auto input = noiseBuffer (2, total, 2);

        DownSampler downSampler (2, transitionPercent, test.firBlockLength, factor);
        downSampler.prepareBuffers (test.inputPerCall, test.requested);
        // The channels hold different noise here, so the reference must come from channel 1, the
        // one collected below.
        const auto reference = referenceStream (1.0 / factor, input.getChannel (1), total);

        std::vector<double> delivered;
        std::vector<const double*> pointers;
        ChannelBuffer output (2, test.requested);
        std::uint64_t surplusSeen = 0;

        for (std::uint32_t call = 0; call < calls; ++call)
        {
            // The marker is written anew before each call. Without that, frames left from the
            // previous call could pass as freshly written ones.
            output.fill (123.0);
            downSampler.process (offsetPointers (input, call * test.inputPerCall, pointers), test.inputPerCall,
                                 output.getPointers(), test.requested);

            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < test.requested; ++i)
                    ASSERT_NE (output.getChannel (c)[i], 123.0) << "frame " << i << " not written";

            delivered.insert (delivered.end(), output.getChannel (1), output.getChannel (1) + test.requested);
            // Taken after the call, so this counts frames that stay behind once the request has
            // been served.
            surplusSeen = std::max<std::uint64_t> (surplusSeen, downSampler.getNumBuffered());
        }

        std::size_t zeros = 0;

        // Finds where the padding ends by looking for exact zeros. The alignment with the
        // reference relies on the first converted sample not being exactly 0.0.
        while (zeros < delivered.size() && delivered[zeros] == 0.0)
            ++zeros;

        ASSERT_GT (zeros, 0u);
        // At least half of the delivered frames must be real signal, otherwise the comparison
        // would say little.
        ASSERT_LT (zeros, delivered.size() / 2);
        const auto streamed = delivered.size() - zeros;
        EXPECT_TRUE (std::equal (delivered.begin() + (long) zeros, delivered.end(), reference.begin(), sameToRounding))
            << zeros << " leading zeros";
        EXPECT_LE (streamed, reference.size());

        // True only for the two surplus cases, such as 100 * 2 = 200 < 256. There 28 frames are
        // added per call, up to 1680 over 60 calls less the filling, so the peak should pass the
        // 100 requested.
        if (test.requested * factor < test.inputPerCall)
        {
            EXPECT_GT (surplusSeen, test.requested) << "the surplus should have piled up in the FIFO";
        }
    }
}

// clear() drops what waited in the FIFO: the next blocks start with zeros again, exactly as from
// a new down-sampler.
TEST (FirDownSampler, ClearDiscardsTheFifoAndRestartsTheFilling)
{
    const auto input = noiseBuffer (2, 256, 3);
    DownSampler used (2, transitionPercent, 1024, 2.0), fresh (2, transitionPercent, 1024, 2.0);
    // 256 frames in give 128 out at half rate, but only 100 are fetched, so the FIFO grows by 28
    // per call after the filling.
    used.prepareBuffers (256, 100);
    fresh.prepareBuffers (256, 100);
    ChannelBuffer a (2, 100), b (2, 100);

    for (int call = 0; call < 20; ++call)
        used.process (input.getPointers(), 256, a.getPointers(), 100);

    // Without waiting frames, clear() would have nothing to discard and the rest of the test would
    // prove nothing.
    ASSERT_GT (used.getNumBuffered(), 0u);
    used.clear();
    EXPECT_EQ (used.getNumBuffered(), 0u);

    for (int call = 0; call < 12; ++call)
    {
        used.process (input.getPointers(), 256, a.getPointers(), 100);
        fresh.process (input.getPointers(), 256, b.getPointers(), 100);
        // Compared without a tolerance: both objects have the same settings and input, so after
        // clear() they must do the same arithmetic. Twelve calls reach past the zeros into the
        // signal.
        ASSERT_TRUE (std::equal (a.getChannel (0), a.getChannel (0) + 100, b.getChannel (0))) << "call " << call;
    }

    used.clear();
    used.process (input.getPointers(), 256, a.getPointers(), 100);
    EXPECT_EQ (a.getChannel (0)[0], 0.0);
}

//==============================================================================
// The probe counts the single-sample calls converter 0 needs before it returns anything, and
// leaves it cleared. The pairs of channels run through pair converters with the same counts, so
// the probe leaves every channel's history.
TEST (FirResamplerProbe, CountsTheFillingPhaseOfTheFirstConverterOnly)
{
    const auto input = noiseBuffer (2, 512, 4);

    for (const std::uint32_t order : { 1u, 4u })
    {
        SCOPED_TRACE ("order " + std::to_string (order));
        const auto factor = 1u << order;
        UpSampler probed (2, transitionPercent, 1024, factor), fresh (2, transitionPercent, 1024, factor);
        probed.prepareBuffers (512);
        fresh.prepareBuffers (512);
        // Gives the channels a history before the probe runs, so that the checks further down can
        // tell whether it survived.
        probed.process (input.getPointers(), 512);
        const auto latency = probed.probeLatency();

        // A new converter fed one sample at a time returns its first output on call latency + 1.
        FirConverter converter (1.0, factor, 1, transitionPercent);
        // Silence is enough, because only the number of returned frames matters and not their
        // values.
        const double sample = 0.0;
        double* output = nullptr;

        for (std::uint32_t call = 0; call < latency; ++call)
            ASSERT_EQ (converter.process (&sample, 1, output), 0u);

        EXPECT_GT (converter.process (&sample, 1, output), 0u);

        // Both channels go on.
        const auto n = probed.process (input.getPointers(), 512);
        const auto& out = probed.getOutput();
        const auto freshCount = fresh.process (input.getPointers(), 512);
        // A full block shows that the probe did not send the channels back into the filling phase.
        EXPECT_EQ (n, 512u * factor);
        // The probed up-sampler continues from its earlier block while the fresh one starts from
        // silence, so the outputs must differ. An empty range would compare equal, so this also
        // requires the fresh one to have returned something.
        EXPECT_FALSE (std::equal (out.getChannel (0), out.getChannel (0) + freshCount, fresh.getOutput().getChannel (0)));

        EXPECT_FALSE (std::equal (out.getChannel (1), out.getChannel (1) + freshCount, fresh.getOutput().getChannel (1)));

        DownSampler down (2, transitionPercent, 1024, factor);
        // The down-sampler's probe counts samples at the high rate, of which its filter needs more
        // before the first output.
        EXPECT_GT (down.probeLatency(), latency);
    }
}

// The pointer arrays have one entry, and it is null. With zero channels no entry may be followed,
// and the down-sampler must not count padding as buffered frames.
TEST (FirResamplers, WithoutChannelsProduceNothing)
{
    UpSampler up (0, transitionPercent, 1024, 4.0);
    DownSampler down (0, transitionPercent, 1024, 4.0);
    const double* noInput = nullptr;
    double* noOutput = nullptr;

    EXPECT_EQ (up.process (&noInput, 64), 0u);
    EXPECT_EQ (up.probeLatency(), 0u);
    EXPECT_EQ (down.probeLatency(), 0u);
    down.process (&noInput, 256, &noOutput, 64);
    EXPECT_EQ (down.getNumBuffered(), 0u);
}

//==============================================================================
TEST (FirResamplerSets, HoldOneReadyResamplerPerOrder)
{
    TUpSamplerPreAllocated<double> ups;
    EXPECT_EQ (ups.getNumResamplers(), 0u);
    EXPECT_EQ (ups.getCurrent(), nullptr);
    EXPECT_EQ (ups.process (nullptr, 64), 0u);

    // Set before any resampler exists, so these values must be remembered and applied to the ones
    // that setMaxOrder() creates.
    ups.setNumChannels (3);
    ups.setMaxInputLength (100);
    ups.setMaxOrder (4);
    ASSERT_EQ (ups.getNumResamplers(), 4u);

    for (std::uint32_t k = 1; k <= 4; ++k)
    {
        // Resamplers are numbered by order from 1, and order k has the rate 2^k, so order 3 means
        // 8x.
        EXPECT_EQ (ups.getResampler (k)->getRate(), (double) (1u << k));
        EXPECT_EQ (ups.getResampler (k)->getNumChannels(), 3u);
        EXPECT_EQ (ups.getResampler (k)->getMaxInputLength(), 100u);
    }

    // setOrder ignores 0 and orders beyond the entries.
    for (const auto& [requested, expected] : { std::pair { 3u, 3u }, { 0u, 3u }, { 5u, 3u }, { 4u, 4u }, { 1u, 1u } })
    {
        ups.setOrder (requested);
        EXPECT_EQ (ups.getOrder(), expected) << "after setOrder " << requested;
    }

    // Growing keeps the existing resamplers, shrinking destroys only those above.
    auto* second = ups.getResampler (2);
    ups.setMaxOrder (5);
    // The same address proves that the object was kept and not rebuilt, which would have lost its
    // filter state.
    EXPECT_EQ (ups.getResampler (2), second);
    EXPECT_EQ (ups.getResampler (5)->getMaxInputLength(), 100u);
    ups.setMaxOrder (2);
    EXPECT_EQ (ups.getNumResamplers(), 2u);
    EXPECT_EQ (ups.getResampler (2), second);
    EXPECT_EQ (ups.getResampler (3), nullptr);

    TDownSamplerPreAllocated<double> downs;
    downs.setMaxInputLength (2048, 64);
    downs.setMaxOrder (2);
    EXPECT_EQ (downs.getResampler (2)->getRate(), 0.25);
    EXPECT_EQ (downs.getResampler (2)->getRequiredOutput(), 64u);
    // The FIFO must have room for the largest converter output on top of one full request of 64
    // frames.
    EXPECT_GE (downs.getResampler (2)->getFifoLength(), downs.getResampler (2)->getMaxOutputLength() + 64u);

    // The output starts with 10 frames although 64 are requested, so process() has to resize it.
    ChannelBuffer input (2, 256), output (2, 10);
    input.fill (1.0);
    downs.setOrder (2);
    downs.process (input, output, 64);
    EXPECT_EQ (output.getNumFrames(), 64u);
}

//==============================================================================
TEST (FirResamplers, ProcessWithinThePreparedSizesAllocatesNothing)
{
    if (! wavelith::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks unavailable in this build";

    struct Case
    {
        std::uint32_t firBlockLength, factor;
    };

    // At 2x the down-sampler's channels go through a pair converter.
    for (const auto [firBlockLength, factor] : { Case { 1024, 8 }, Case { 100, 8 }, Case { 1024, 2 }, Case { 100, 2 } })
    {
        const std::uint32_t block = 256;
        const auto input = noiseBuffer (2, block, 5);
        UpSampler up (2, transitionPercent, firBlockLength, factor);
        DownSampler down (2, transitionPercent, firBlockLength, factor);
        up.prepareBuffers (block);
        // The down-sampler is prepared for the largest block the up-sampler can return, so the
        // count passed on below stays within the prepared size.
        down.prepareBuffers (up.getMaxOutputLength(), block);
        ChannelBuffer output (2, block);

        // Created after the buffers are prepared, so that only the processing calls are counted.
        // Anything that allocates must stay above this line.
        wavelith::test::ScopedAllocationCounter counter;

        for (int call = 0; call < 40; ++call)
        {
            const auto n = up.process (input.getPointers(), block);
            // While the up-sampler fills, n is smaller than factor * block, yet the down-sampler
            // still has to deliver a whole block. The 40 calls thus cover filling as well as
            // steady running.
            down.process (up.getOutput().getPointers(), n, output.getPointers(), block);
        }

        EXPECT_EQ (counter.getAllocations(), 0) << "runs of " << firBlockLength << ", factor " << factor;
        EXPECT_EQ (counter.getLocks(), 0);
    }
}
