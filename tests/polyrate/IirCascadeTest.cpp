#include "HalfbandMeasurement.h"
#include "ScalarHalfbandCascade.h"

#include "polyrate/iir/IirDownCascade.h"
#include "polyrate/iir/IirUpCascade.h"
#include "support/AllocationCounter.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace polyrate;
using wavelith::test::uniformNoiseChannels;

namespace
{
using Channels = std::vector<std::vector<double>>;

// The pointers borrow the channels' storage, and the returned vector itself allocates. Calling
// data() on the temporary is fine within one call expression, but the allocation tests have to
// build the list before they start counting.
std::vector<const double*> pointersTo (const Channels& channels, std::size_t offset = 0)
{
    std::vector<const double*> pointers;

    for (const auto& channel : channels)
        pointers.push_back (channel.data() + offset);

    return pointers;
}

double sample (const PairInterleavedBuffer& buffer, std::uint32_t channel, std::uint32_t frame)
{
    // Two channels share a pair and alternate frame by frame: channel 3, frame 5 is value 2 · 5 +
    // 1 = 11 of pair 1.
    return buffer.getPair (channel / 2)[2 * frame + (channel & 1)];
}

std::vector<HalfbandKernel> supportedKernels()
{
    std::vector<HalfbandKernel> kernels { HalfbandKernel::sse2 };

    // The AVX2/FMA kernel may only run after this check, since a processor without those
    // instructions would fault on it.
    if (isHalfbandKernelSupported (HalfbandKernel::avx2Fma))
        kernels.push_back (HalfbandKernel::avx2Fma);

    return kernels;
}

/** An up and a down cascade side by side, as the engine holds them. */
struct CascadePair
{
    // Both cascades are built for orders up to 5 whatever the starting order, so a test can raise
    // the order later within what was prepared.
    CascadePair (std::uint32_t numChannels, std::uint32_t blockLength, std::uint32_t order,
                 HalfbandKernel kernel = getFastestHalfbandKernel())
        : up (numChannels, 5), down (numChannels, 5)
    {
        test::prepareCascade (up, kernel, blockLength, order);
        test::prepareCascade (down, kernel, blockLength, order);
    }

    // The down cascade gets no frame count of its own but works from the buffer, whose frame count
    // follows the block length, not numFrames. Tests that compare the results for a varying
    // numFrames therefore set the block length to it first.
    void process (const double* const* input, std::uint32_t numFrames)
    {
        up.upSample (input, numFrames);
        down.downSample (up.getWorkB());
    }

    IirUpCascade up;
    IirDownCascade down;
};
} // namespace

//==============================================================================
// Block lengths and orders change from block to block, as the engine may change them; every
// stage keeps its history while idle. The SSE2 kernels compute the recurrence exactly as the
// plain cascade does; the FMA kernels round differently.
TEST (IirCascade, FollowsThePlainScalarCascadeThroughBlockAndOrderChanges)
{
    for (const auto kernel : supportedKernels())
    {
        // Three channels need a second pair with one lane unused, two fill a single pair.
        for (const std::uint32_t numChannels : { 2u, 3u })
        {
            SCOPED_TRACE (testing::Message() << numChannels << " channels, kernel " << (int) kernel);
            const auto input = uniformNoiseChannels (numChannels, 1 << 14, 7);
            CascadePair cascades (numChannels, 64, 1, kernel);
            test::ScalarHalfbandCascade reference ((int) numChannels, 64);
            std::vector<double> referenceDown (64);

            // The fixed seed makes the schedule repeatable with one standard library; the
            // distributions' algorithm is left to the implementation, so another library may draw
            // other lengths and orders.
            std::mt19937 schedule (11);
            double largestDifference = 0.0;

            // A block has at most 64 frames, so this bound keeps each read inside the input
            // whatever length is drawn. With 16384 frames the last possible start is 16320.
            for (std::size_t start = 0; start + 64 <= input[0].size();)
            {
                const auto n = std::uniform_int_distribution<std::uint32_t> (1, 64) (schedule);
                const auto order = std::uniform_int_distribution<std::uint32_t> (1, 5) (schedule);
                cascades.up.setOrder (order);
                cascades.down.setOrder (order);
                // The reference has to change order at the same block as the cascades, otherwise
                // different stages would advance their histories and the two would drift apart for
                // good reason.
                reference.setOrder ((int) order);

                // As the engine does when the host's block length changes.
                cascades.up.setBlockLength (n);
                cascades.down.setBlockLength (n);

                cascades.process (pointersTo (input, start).data(), n);

                for (std::uint32_t c = 0; c < numChannels; ++c)
                {
                    // The reference takes one channel at a time, and its own up-sampled signal
                    // feeds its down-sampler, so a difference in the up direction also reaches the
                    // down comparison. With n = 37 and order 3, 296 high-rate frames are compared.
                    const auto* up = reference.upSample ((int) c, input[c].data() + start, (int) n);
                    reference.downSample ((int) c, up, (int) (n << order), referenceDown.data());

                    for (std::uint32_t j = 0; j < n << order; ++j)
                        largestDifference = std::max (largestDifference, std::abs (sample (cascades.up.getWorkB(), c, j) - up[j]));

                    for (std::uint32_t j = 0; j < n; ++j)
                        largestDifference = std::max (largestDifference,
                                                      std::abs (sample (cascades.down.getWorkA(), c, j) - referenceDown[j]));
                }

                start += n;
            }

            std::printf ("[ figures  ] kernel %s, %u channels: largest difference from the plain cascade %.2e\n",
                         kernel == HalfbandKernel::sse2 ? "SSE2" : "AVX2/FMA", numChannels, largestDifference);

            // Zero is meant literally: for SSE2, a rearranged sum or product that rounds
            // differently is already a failure. The FMA kernels fuse a multiplication and an
            // addition into one rounding, which the plain reference here does not.
            if (kernel == HalfbandKernel::sse2)
                EXPECT_EQ (largestDifference, 0.0);
            else
                EXPECT_LT (largestDifference, 1e-13);
        }
    }
}

// Both kernel sets read and write the same stage state, so a cascade switched between them from
// block to block carries every stage's history on: the result follows the plain cascade within
// the FMA kernels' rounding. A value one set kept where the other does not look for it would put
// the filters off by the size of the signal.
TEST (IirCascade, SwitchingKernelSetsBetweenBlocksKeepsEveryStagesHistory)
{
    if (! isHalfbandKernelSupported (HalfbandKernel::avx2Fma))
        GTEST_SKIP() << "no AVX2/FMA on this processor";

    const auto input = uniformNoiseChannels (3, 1 << 13, 13);
    CascadePair cascades (3, 64, 5, HalfbandKernel::sse2);
    test::ScalarHalfbandCascade reference (3, 64);
    reference.setOrder (5);
    std::vector<double> referenceDown (64);
    std::mt19937 schedule (17);
    double largestDifference = 0.0;

    for (std::size_t start = 0, block = 0; start + 64 <= input[0].size(); ++block)
    {
        const auto n = std::uniform_int_distribution<std::uint32_t> (1, 64) (schedule);
        const auto kernel = block % 2 == 0 ? HalfbandKernel::sse2 : HalfbandKernel::avx2Fma;
        cascades.up.setKernel (kernel);
        cascades.down.setKernel (kernel);
        cascades.up.setBlockLength (n);
        cascades.down.setBlockLength (n);
        cascades.process (pointersTo (input, start).data(), n);

        for (std::uint32_t c = 0; c < 3; ++c)
        {
            const auto* up = reference.upSample ((int) c, input[c].data() + start, (int) n);
            reference.downSample ((int) c, up, (int) (n << 5), referenceDown.data());

            for (std::uint32_t j = 0; j < n << 5; ++j)
                largestDifference = std::max (largestDifference, std::abs (sample (cascades.up.getWorkB(), c, j) - up[j]));

            for (std::uint32_t j = 0; j < n; ++j)
                largestDifference = std::max (largestDifference, std::abs (sample (cascades.down.getWorkA(), c, j) - referenceDown[j]));
        }

        start += n;
    }

    EXPECT_LT (largestDifference, 1e-13);
}

// The FMA kernels run stages 1 and 2 software-pipelined, which keeps the one-frame arithmetic
// exactly, and stages 3 to 5 two frames at a time with the second frame computed from the state
// before the first, which rounds differently: the round trip stays within 1e-15 of full scale of
// the one-frame form, the up-sampled signal (three such stages at 32x) within 2e-15. Block
// lengths from 1 frame up cover the pipeline's short calls and the odd frame left over.
TEST (IirCascade, TheFmaKernelsKeepTheOneFrameFormWithinRounding)
{
    if (! isHalfbandKernelSupported (HalfbandKernel::avx2Fma))
        GTEST_SKIP() << "no AVX2/FMA on this processor";

    using Rounding = test::ScalarHalfbandCascade::Rounding;
    const auto input = uniformNoiseChannels (2, 1 << 13, 5);

    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        CascadePair cascades (2, 64, order, HalfbandKernel::avx2Fma);
        // This reference rounds like FMA, so what remains is the effect of the kernels' frame
        // grouping and not that of fusing.
        test::ScalarHalfbandCascade reference (2, 64, Rounding::fusedMultiplyAdd);
        reference.setOrder ((int) order);
        std::vector<double> referenceDown (64);
        std::mt19937 schedule (order);
        // Kept apart because the two directions have different bounds.
        double upDifference = 0.0, downDifference = 0.0;

        for (std::size_t start = 0; start + 64 <= input[0].size();)
        {
            const auto n = std::uniform_int_distribution<std::uint32_t> (1, 64) (schedule);
            cascades.up.setBlockLength (n);
            cascades.down.setBlockLength (n);
            cascades.process (pointersTo (input, start).data(), n);

            for (std::uint32_t c = 0; c < 2; ++c)
            {
                const auto* up = reference.upSample ((int) c, input[c].data() + start, (int) n);
                reference.downSample ((int) c, up, (int) (n << order), referenceDown.data());

                for (std::uint32_t j = 0; j < n << order; ++j)
                    upDifference = std::max (upDifference, std::abs (sample (cascades.up.getWorkB(), c, j) - up[j]));

                for (std::uint32_t j = 0; j < n; ++j)
                    downDifference = std::max (downDifference, std::abs (sample (cascades.down.getWorkA(), c, j) - referenceDown[j]));
            }

            start += n;
        }

        std::printf ("[ figures  ] order %u: largest difference from the one-frame FMA form, up %.2e, down %.2e\n", order,
                     upDifference, downDifference);

        // Up to order 2 only the pipelined stages run, so the results have to be equal. Order 3 is
        // the first to include a stage that takes two frames at a time.
        if (order <= 2)
        {
            EXPECT_EQ (upDifference, 0.0) << "order " << order;
            EXPECT_EQ (downDifference, 0.0) << "order " << order;
        }
        else
        {
            EXPECT_LE (upDifference, 2e-15) << "order " << order;
            EXPECT_LE (downDifference, 1e-15) << "order " << order;
        }
    }
}

TEST (IirCascade, AConstantComesBackUnchangedAtEveryOrder)
{
    // Different values of opposite sign, so that swapped or mixed lanes would show.
    const Channels constant { std::vector<double> (64, 0.8), std::vector<double> (64, -0.25) };

    for (const auto kernel : supportedKernels())
    {
        for (std::uint32_t order = 1; order <= 5; ++order)
        {
            SCOPED_TRACE (testing::Message() << "order " << order << ", kernel " << (int) kernel);
            CascadePair cascades (2, 64, order, kernel);

            // Stage 1's slowest pole decays by about 0.96 per frame: settled far below 1e-12.
            for (int block = 0; block < 40; ++block)
                cascades.process (pointersTo (constant).data(), 64);

            // Only the output of the last block is checked. By its start 39 · 64 = 2496 frames
            // have passed, and 0.96 to that power is about 6e-45, so the start-up transient is
            // gone and what is left is the gain for a constant.
            for (std::uint32_t j = 0; j < 64u << order; ++j)
            {
                ASSERT_NEAR (sample (cascades.up.getWorkB(), 0, j), 0.8, 1e-12);
                ASSERT_NEAR (sample (cascades.up.getWorkB(), 1, j), -0.25, 1e-12);
            }

            for (std::uint32_t j = 0; j < 64; ++j)
            {
                ASSERT_NEAR (sample (cascades.down.getWorkA(), 0, j), 0.8, 1e-12);
                ASSERT_NEAR (sample (cascades.down.getWorkA(), 1, j), -0.25, 1e-12);
            }
        }
    }
}

TEST (IirCascade, SilenceAfterClearOrANewChannelCountIsExactlyZero)
{
    const auto noise = uniformNoiseChannels (2, 64, 3);
    const Channels silence (2, std::vector<double> (64, 0.0));

    for (const bool byClear : { true, false })
    {
        SCOPED_TRACE (byClear ? "clear" : "setNumChannels");
        // Order 5 runs all the stages, so each of them holds noise in its history before the
        // reset.
        CascadePair cascades (2, 64, 5);

        for (int block = 0; block < 4; ++block)
            cascades.process (pointersTo (noise).data(), 64);

        // Both resets are called through the common base class. The second passes the channel
        // count already in use, so an early return for an unchanged count would leave the noise in
        // place and fail.
        for (IirCascadeBase* cascade : { (IirCascadeBase*) &cascades.up, (IirCascadeBase*) &cascades.down })
        {
            if (byClear)
                cascade->clear();
            else
                cascade->setNumChannels (2);
        }

        // Starting at 5 puts all the stages to work in the first silent block, before zeros could
        // flush a leftover from any history. The unsigned counter leaves the loop at 0 and does
        // not wrap.
        for (std::uint32_t order = 5; order >= 1; --order)
        {
            cascades.up.setOrder (order);
            cascades.down.setOrder (order);
            cascades.process (pointersTo (silence).data(), 64);

            // Covers both lanes, hence twice the frame count. Even a tiny decaying remainder
            // fails, as the comparison has no tolerance.
            for (std::uint32_t j = 0; j < 2 * (64u << order); ++j)
                ASSERT_EQ (cascades.up.getWorkB().getPair (0)[j], 0.0) << "order " << order;

            for (std::uint32_t j = 0; j < 2 * 64; ++j)
                ASSERT_EQ (cascades.down.getWorkA().getPair (0)[j], 0.0) << "order " << order;
        }
    }
}

TEST (IirCascade, UpSampleWritesExactlyNTimesTwoToTheOrderFrames)
{
    const auto input = uniformNoiseChannels (2, 64, 5);
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        for (const std::uint32_t n : { 64u, 1u, 37u })
        {
            SCOPED_TRACE (testing::Message() << "order " << order << ", " << n << " frames");
            IirUpCascade up (2, 5);
            up.setBlockLength (64);
            up.setOrder (order);
            up.upSample (pointersTo (input).data(), 64); // sizes the buffers for this order
            // NaN marks values that were not written: the input is finite, so a NaN found
            // afterwards is a leftover marker.
            up.getWorkB().fill (nan);

            up.upSample (pointersTo (input).data(), n);

            // The frame count follows the block length; the engine keeps it equal to n.
            EXPECT_EQ (up.getWorkB().getNumFrames(), 64u << order);

            // Checks both directions at once: no marker may survive before the end of the output
            // and none may be overwritten after it. For order 3 and 37 frames, values 0 to 591 are
            // written and 592 to 1023 stay NaN.
            for (std::uint32_t j = 0; j < 2 * (64u << order); ++j)
                ASSERT_EQ (std::isnan (up.getWorkB().getPair (0)[j]), j >= 2 * (n << order)) << "value " << j;
        }
    }
}

// Constructed for three channels without any further set-up: two stage objects per stage, and
// the spare lane of the second pair carries zeros through both directions.
TEST (IirCascade, ThreeChannelsKeepTheSpareLaneAtZeroAndTheThirdChannelIntact)
{
    const auto input = uniformNoiseChannels (3, 256, 9);
    CascadePair three (3, 256, 3);
    // Channel 2 of the three sits in the first lane of its pair, as does the only channel here.
    // Both then go through the same arithmetic, which is why the comparison can demand equality.
    CascadePair one (1, 256, 3);
    const Channels third { input[2] };

    for (int block = 0; block < 3; ++block)
    {
        three.process (pointersTo (input).data(), 256);
        one.process (pointersTo (third).data(), 256);

        // Has to hold before the samples are read, because channels 2 and 3 are looked up in pair
        // 1.
        ASSERT_EQ (three.up.getWorkB().getNumPairs(), 2u);

        for (std::uint32_t j = 0; j < 256u << 3; ++j)
        {
            // Channel index 3 does not exist in the input; it addresses the spare lane.
            ASSERT_EQ (sample (three.up.getWorkB(), 3, j), 0.0);
            ASSERT_EQ (sample (three.up.getWorkB(), 2, j), sample (one.up.getWorkB(), 0, j));
        }

        for (std::uint32_t j = 0; j < 256; ++j)
        {
            ASSERT_EQ (sample (three.down.getWorkA(), 3, j), 0.0);
            ASSERT_EQ (sample (three.down.getWorkA(), 2, j), sample (one.down.getWorkA(), 0, j));
        }
    }
}

TEST (IirCascade, PreparationSizesTheWorkBuffersForTheBlockAndTheHighestOrder)
{
    const struct
    {
        std::uint32_t numChannels, maxOrder, order, blockLength;
    } cases[] = { { 2, 5, 1, 256 }, { 2, 3, 2, 512 }, { 3, 1, 1, 64 }, { 1, 4, 4, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.numChannels << " channels, orders " << c.order << "/" << c.maxOrder
                                         << ", blocks of " << c.blockLength);
        // Built with other settings than the cases ask for, so the sizes checked below come from
        // the setters and not from the constructor.
        IirDownCascade cascade (2, 5);
        cascade.setNumChannels (c.numChannels);
        cascade.setMaxOrder (c.maxOrder);
        cascade.setOrder (c.order);
        cascade.setBlockLength (c.blockLength);

        // Out-of-range orders are ignored.
        cascade.setMaxOrder (0);
        cascade.setMaxOrder (6);
        cascade.setOrder (0);
        cascade.setOrder (6);
        EXPECT_EQ (cascade.getMaxOrder(), c.maxOrder);
        EXPECT_EQ (cascade.getOrder(), c.order);

        for (const auto* buffer : { &cascade.getWorkA(), &cascade.getWorkB() })
        {
            EXPECT_EQ (buffer->getNumChannels(), c.numChannels);
            // Capacity covers the highest order while the frame count follows the current one. For
            // { 2, 3, 2, 512 } that is at least 4096 frames of room and exactly 2048 in use. The
            // room is what lets the order rise between blocks without allocating.
            EXPECT_GE (buffer->getCapacity(), c.blockLength << c.maxOrder);
            EXPECT_EQ (buffer->getNumFrames(), c.blockLength << c.order);
        }
    }
}

TEST (IirCascade, ProcessingNeitherAllocatesNorLocks)
{
    if (! wavelith::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks are not available in this build";

    for (const auto kernel : supportedKernels())
    for (const std::uint32_t numChannels : { 2u, 3u })
    {
        const auto input = uniformNoiseChannels (numChannels, 512, 1);
        const auto channels = pointersTo (input);
        // Input, pointer list and cascades all allocate, so they have to exist before the counter
        // does.
        CascadePair cascades (numChannels, 512, 1, kernel);

        wavelith::test::ScopedAllocationCounter counter;

        // Raises the order from the prepared 1 up to 5 while counting, as a change between blocks
        // would.
        for (std::uint32_t order = 1; order <= 5; ++order)
        {
            cascades.up.setOrder (order);
            cascades.down.setOrder (order);
            cascades.process (channels.data(), 512);
            // A block shorter than the block length, without announcing it through setBlockLength.
            cascades.process (channels.data(), 100);
        }

        // Clearing is counted too, and the block after it shows that processing from a cleared
        // state allocates nothing either.
        cascades.up.clear();
        cascades.down.clear();
        cascades.process (channels.data(), 512);

        EXPECT_EQ (counter.getAllocations(), 0) << numChannels << " channels, kernel " << (int) kernel;
        EXPECT_EQ (counter.getLocks(), 0) << numChannels << " channels, kernel " << (int) kernel;
    }
}

// Outside the contract nothing is validated for the engine's sake, but memory stays safe: nothing
// is read or written beyond the buffers, and processing still does not allocate.
TEST (IirCascade, CallsOutsideTheContractChangeNothingOrStayWithinTheBuffers)
{
    const auto input = uniformNoiseChannels (2, 512, 2);

    // Empty calls: a cascade that got them goes on exactly like one that did not.
    {
        // Both get the same first block, so they enter the empty calls with the same non-zero
        // history.
        CascadePair touched (2, 64, 3), untouched (2, 64, 3);
        touched.process (pointersTo (input).data(), 64);
        untouched.process (pointersTo (input).data(), 64);

        touched.up.upSample (pointersTo (input).data(), 0);
        PairInterleavedBuffer tooShort;
        // At order 3 one output frame takes 8 input frames, so 7 give none.
        tooShort.setNumSamples (7); // fewer than 2^3 frames
        tooShort.fill (1.0);
        touched.down.downSample (tooShort);

        // The next 64 frames continue the signal. Had an empty call moved or reset a history, this
        // block would come out differently.
        touched.process (pointersTo (input, 64).data(), 64);
        untouched.process (pointersTo (input, 64).data(), 64);

        // Comparing the down result is enough for both directions, since it is computed from the
        // up cascade's output.
        for (std::uint32_t j = 0; j < 2 * 64; ++j)
            ASSERT_EQ (touched.down.getWorkA().getPair (0)[j], untouched.down.getWorkA().getPair (0)[j]);
    }

    // More than was prepared for: an order beyond maxOrder, a block beyond the block length, a
    // down-sampling input longer than the work buffers and with more or fewer pairs.
    {
        // Prepared for order 1 and 64 frames, that is 128 high-rate frames in one pair.
        IirUpCascade up (2, 1);
        IirDownCascade down (2, 1);
        up.setBlockLength (64);
        down.setBlockLength (64);
        up.setOrder (5);
        down.setOrder (5);

        // The wide buffer has three pairs and 4096 frames, far beyond that preparation; the narrow
        // one has no pairs at all.
        PairInterleavedBuffer wide, narrow;
        wide.setNumChannels (6);
        wide.setNumSamples (4096);
        wide.fill (0.5);
        narrow.setNumChannels (0);

        const auto channels = pointersTo (input);
        wavelith::test::ScopedAllocationCounter counter;
        // The channels do hold 512 frames, so the input can be read in full and only the cascade's
        // own buffers are exceeded.
        up.upSample (channels.data(), 512);
        down.downSample (up.getWorkB());
        down.downSample (wide);
        down.downSample (narrow);

        if (wavelith::test::ScopedAllocationCounter::isAvailable())
        {
            EXPECT_EQ (counter.getAllocations(), 0);
        }

        // The frame count must not claim more than the buffer holds, because the loop below and
        // any reader of the buffer go by it.
        EXPECT_LE (up.getWorkB().getNumFrames(), up.getWorkB().getCapacity());

        // What the values are is left open for such calls; they only have to be readable and
        // finite.
        for (std::uint32_t j = 0; j < 2 * up.getWorkB().getNumFrames(); ++j)
            ASSERT_TRUE (std::isfinite (up.getWorkB().getPair (0)[j]));
    }
}
