/*
 * Checks the two sample containers the resampling code works on: one packs channels two by two
 * into interleaved pairs, the other keeps a separate array per channel. The tests fill a buffer
 * with a known value or ramp, change its shape or copy through it, then read the raw arrays back.
 * Lengths, spare lanes and regrown frames are checked at their boundaries. Where resizing must not
 * allocate, an allocation counter is opened only after the setup that may do so.
 */
#include "polyrate/ChannelBuffer.h"
#include "polyrate/PairInterleavedBuffer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using polyrate::ChannelBuffer;
using polyrate::PairInterleavedBuffer;

namespace
{
// Tests the address modulo the library's alignment. A null pointer normally converts to 0 and
// passes, so null has to be ruled out separately.
bool isAligned (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p) % polyrate::sampleAlignment == 0;
}

// Each value identifies its frame and channel: ramp (8, 100.0) runs from 100 to 107. Small whole
// numbers are exact in a double, so copies can be compared with ==.
std::vector<double> ramp (int length, double start)
{
    std::vector<double> values ((size_t) length);

    for (int i = 0; i < length; ++i)
        values[(size_t) i] = start + i;

    return values;
}
} // namespace

TEST (PairInterleavedBuffer, StartsAsTwoChannelsOf256Zeros)
{
    PairInterleavedBuffer buffer;
    EXPECT_EQ (buffer.getNumChannels(), 2u);
    EXPECT_EQ (buffer.getNumPairs(), 1u);
    EXPECT_EQ (buffer.getNumFrames(), 256u);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getPair (0)[i], 0.0);
}

TEST (PairInterleavedBuffer, OneChannelIntoTwoLeavesTheSecondLaneZero)
{
    PairInterleavedBuffer buffer;
    // Overwrites the initial zeros, so a zero in the second lane can only come from interleave
    // itself.
    buffer.fill (7.0);
    const auto left = ramp (256, 1.0);
    const double* channels[] = { left.data() };

    EXPECT_TRUE (buffer.interleave (channels, 1, 256));

    for (int j = 0; j < 256; ++j)
    {
        ASSERT_EQ (buffer.getPair (0)[2 * j], left[(size_t) j]);
        ASSERT_EQ (buffer.getPair (0)[2 * j + 1], 0.0);
    }
}

TEST (PairInterleavedBuffer, ThreeChannelsUseTwoPairsWithAZeroSpareLane)
{
    PairInterleavedBuffer buffer;
    buffer.setNumChannels (4);
    buffer.setNumSamples (8);
    buffer.fill (-1.0);

    const auto a = ramp (8, 0.0), b = ramp (8, 100.0), c = ramp (8, 200.0);
    const double* channels[] = { a.data(), b.data(), c.data() };
    EXPECT_TRUE (buffer.interleave (channels, 3, 8));

    // Channel c lands in pair c / 2, lane c % 2, so channel 2 is lane 0 of pair 1 and that pair's
    // other lane has no source.
    for (int j = 0; j < 8; ++j)
    {
        EXPECT_EQ (buffer.getPair (0)[2 * j], a[(size_t) j]);
        EXPECT_EQ (buffer.getPair (0)[2 * j + 1], b[(size_t) j]);
        EXPECT_EQ (buffer.getPair (1)[2 * j], c[(size_t) j]);
        EXPECT_EQ (buffer.getPair (1)[2 * j + 1], 0.0);
    }

    std::vector<double> outA (8), outB (8), outC (8);
    double* out[] = { outA.data(), outB.data(), outC.data() };
    EXPECT_TRUE (buffer.deinterleave (out, 3, 8));
    EXPECT_EQ (outA, a);
    EXPECT_EQ (outB, b);
    EXPECT_EQ (outC, c);
}

TEST (PairInterleavedBuffer, ReportsIncompleteCopies)
{
    PairInterleavedBuffer buffer; // one pair
    const auto a = ramp (4, 0.0);
    const double* channels[] = { a.data(), a.data(), a.data() };

    EXPECT_FALSE (buffer.interleave (channels, 0, 4));
    EXPECT_FALSE (buffer.interleave (channels, 3, 4)) << "three channels do not fit one pair";
    // Index 2 is frame 1 of the first lane. Its value, 1.0, differs from the buffer's initial
    // zeros, which a[0] would not.
    EXPECT_EQ (buffer.getPair (0)[2], a[1]) << "the channels that fit are still copied";

    // The 5.0 marks untouched output, as frame 0 of the buffer holds 0.0. 300 values leave room
    // for the 257 frames requested.
    std::vector<double> out (300, 5.0);
    double* outs[] = { out.data(), out.data(), out.data() };
    EXPECT_FALSE (buffer.deinterleave (outs, 2, 257)) << "more frames than it holds";
    EXPECT_FALSE (buffer.deinterleave (outs, 3, 4)) << "more channels than it holds";
    EXPECT_FALSE (buffer.deinterleave (outs, 0, 4));
    EXPECT_EQ (out[0], 5.0) << "nothing copied";
}

TEST (PairInterleavedBuffer, GrowingBackAfterShrinkingZeroFills)
{
    PairInterleavedBuffer buffer;
    buffer.fill (3.0);
    buffer.setNumSamples (100);
    EXPECT_EQ (buffer.getCapacity(), 256u);
    buffer.setNumSamples (256);

    // 100 frames of two lanes are 200 values, so indices 0 to 199 survive the shrink and 200
    // onwards must be cleared on regrowth.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (buffer.getPair (0)[i], 3.0);

    for (int i = 200; i < 512; ++i)
        ASSERT_EQ (buffer.getPair (0)[i], 0.0) << "index " << i;
}

TEST (PairInterleavedBuffer, ArraysAreAlignedAndReserveAvoidsLaterAllocation)
{
    PairInterleavedBuffer buffer;
    // Five channels need three pairs; going to eight later adds a fourth, created after the
    // reserve.
    buffer.setNumChannels (5);
    buffer.reserve (4096);

    for (std::uint32_t p = 0; p < buffer.getNumPairs(); ++p)
        EXPECT_TRUE (isAligned (buffer.getPair (p)));

    // Channels added after the reserve get the full capacity too.
    buffer.setNumChannels (8);

    wavelith::test::ScopedAllocationCounter counter;
    buffer.setNumSamples (4096);
    buffer.setNumSamples (1);
    buffer.setNumSamples (3000);

    EXPECT_EQ (counter.getAllocations(), 0);

    for (std::uint32_t p = 0; p < buffer.getNumPairs(); ++p)
        EXPECT_TRUE (isAligned (buffer.getPair (p)));
}

TEST (ChannelBuffer, ZeroLengthChannelsHaveNullPointers)
{
    ChannelBuffer empty (3, 0);
    EXPECT_EQ (empty.getNumChannels(), 3u);

    for (std::uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ (empty.getPointers()[c], nullptr);

    empty.setNumSamples (10);

    for (std::uint32_t c = 0; c < 3; ++c)
    {
        ASSERT_NE (empty.getPointers()[c], nullptr);
        EXPECT_TRUE (isAligned (empty.getPointers()[c]));
        EXPECT_EQ (empty.getChannel (c)[9], 0.0);
    }
}

TEST (ChannelBuffer, GrowingBackAfterShrinkingZeroFillsAndKeepsCapacity)
{
    ChannelBuffer buffer (2, 64);
    buffer.fill (2.0);
    buffer.setNumSamples (10);
    EXPECT_EQ (buffer.getCapacity(), 64u);

    wavelith::test::ScopedAllocationCounter counter;
    buffer.setNumSamples (64);

    EXPECT_EQ (counter.getAllocations(), 0);

    for (std::uint32_t c = 0; c < 2; ++c)
    {
        // Frame 9 is the last one kept at length 10, frame 10 the first brought back.
        EXPECT_EQ (buffer.getChannel (c)[9], 2.0);
        EXPECT_EQ (buffer.getChannel (c)[10], 0.0);
        EXPECT_EQ (buffer.getChannel (c)[63], 0.0);
    }
}

TEST (ChannelBuffer, AddedChannelsTakeTheCurrentLengthAndCapacity)
{
    ChannelBuffer buffer (1, 16);
    buffer.fill (1.0);
    buffer.reserve (128);
    buffer.setNumChannels (3);

    EXPECT_EQ (buffer.getNumFrames(), 16u);
    EXPECT_EQ (buffer.getChannel (0)[15], 1.0);
    EXPECT_EQ (buffer.getChannel (2)[15], 0.0);

    // Growth to 128 covers the two added channels as well, though reserve ran before they existed.
    wavelith::test::ScopedAllocationCounter counter;
    buffer.setNumSamples (128);

    EXPECT_EQ (counter.getAllocations(), 0);
}
