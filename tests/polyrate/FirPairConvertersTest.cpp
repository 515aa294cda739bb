/*
 * Compares the pair converters, which take two channels through one convolution, with two
 * FirConverters run side by side, and then checks the transforms and products they are built on.
 * The stream test sends the same noise through both forms with `convert` and judges each channel
 * with `expectWithinRounding`. The lower-level tests compute each result by a plain route and by a
 * shortcut: the shortcut product may differ by rounding, while the shortcut transforms must match
 * exactly. A last test counts allocations and locks while both pair converters run and are
 * cleared.
 */
#include "polyrate/fir/FirConverter.h"
#include "polyrate/fir/FirPairDownConverter.h"
#include "polyrate/fir/FirPairUpConverter.h"
#include "polyrate/fir/ScrambledFft.h"
#include "support/AllocationCounter.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using polyrate::fir::FirConverter;
using polyrate::fir::FirPairDownConverter;
using polyrate::fir::FirPairUpConverter;
using polyrate::fir::getKernelSet;
using polyrate::fir::Instructions;
using polyrate::fir::ScrambledFft;

namespace
{
// Both forms are built with this same value; different transition bands would mean different
// filters, and their outputs could not agree to rounding.
constexpr double transitionPercent = 4.0;

// How far the pair converters may round from today's form, one FirConverter per channel: 1e-14 of
// full scale, times the reference's peak where that is above 1.
constexpr double tolerance = 1.0e-14;

// The output of all calls joined together, one vector per channel, whichever converter made it and
// however that converter lays out its result.
struct Streams
{
    std::vector<double> left, right;
};

// Two channels by 2^order up or down, through a pair converter or through two FirConverters, in
// calls of the given lengths in turn, cleared after `clearAfter` input frames (never when 0). The
// pair down converter reads the channels as frames (stride 2) or as plain arrays.
Streams convert (Instructions instructions, std::uint32_t order, bool up, bool pair, std::uint32_t stride,
                 const std::vector<std::uint32_t>& calls, const std::vector<double>& left, const std::vector<double>& right,
                 std::size_t clearAfter)
{
    // Left goes to even positions and right to odd ones, so frame i starts at 2 * i.
    std::vector<double> frames (2 * left.size());

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }

    // Converters are sized for the longest call they will get: calls of 7, 333 and 9 give 333. The
    // list must not be empty, as the maximum is dereferenced.
    const std::uint32_t maxInput = *std::max_element (calls.begin(), calls.end());
    FirPairDownConverter down (maxInput, transitionPercent, getKernelSet (instructions), order);
    FirPairUpConverter upPair (maxInput, transitionPercent, getKernelSet (instructions), order);
    const auto factor = (double) (1u << order);
    // The two rates express the ratio: at order 3, up runs from 1 to 8 and down from 8 to 1.
    const auto from = up ? 1.0 : factor, to = up ? factor : 1.0;
    FirConverter leftConverter (from, to, maxInput, transitionPercent, instructions),
        rightConverter (from, to, maxInput, transitionPercent, instructions);
    Streams out;
    bool cleared = false;

    // Lengths are used in turn and the last call is cut to what remains: 20000 frames in calls of
    // 1024 make 19 full calls and one of 544.
    for (std::size_t start = 0, call = 0; start < left.size(); ++call)
    {
        const auto n = (std::uint32_t) std::min<std::size_t> (calls[call % calls.size()], left.size() - start);
        double* l = nullptr;
        double* r = nullptr;
        std::uint32_t count = 0;

        if (pair && up)
        {
            // The up converter returns one interleaved buffer. `count` is in frames, so the buffer
            // holds 2 * count values, which are split here into the two channels.
            double* made = nullptr;
            count = upPair.process (left.data() + start, right.data() + start, n, made);

            for (std::uint32_t i = 0; i < count; ++i)
            {
                out.left.push_back (made[2 * i]);
                out.right.push_back (made[2 * i + 1]);
            }
        }
        else if (pair)
        {
            // A frame is two doubles, so the frame offset is doubled at stride 2 and the right
            // channel begins one double after the left. At stride 1 the channels are separate
            // arrays.
            const auto* fromLeft = stride == 2 ? frames.data() + 2 * start : left.data() + start;
            const auto* fromRight = stride == 2 ? fromLeft + 1 : right.data() + start;
            count = down.process (fromLeft, fromRight, stride, n, l, r);
        }
        else
        {
            count = leftConverter.process (left.data() + start, n, l);
            // Two converters given the same lengths must return equal counts; the left one's count
            // is then used to copy both outputs.
            EXPECT_EQ (rightConverter.process (right.data() + start, n, r), count);
        }

        // The paired up branch has already appended its frames, and `l` and `r` are still null
        // there.
        if (! (pair && up))
        {
            out.left.insert (out.left.end(), l, l + count);
            out.right.insert (out.right.end(), r, r + count);
        }

        start += n;

        // The clear falls between calls, at the first boundary at or past `clearAfter`. With calls
        // of 100 and 257 and a limit of 5000, 28 calls reach 4998 and the next one 5098, where it
        // happens. Without `cleared`, every later call would be followed by another clear.
        if (clearAfter != 0 && ! cleared && start >= clearAfter)
        {
            down.clear();
            upPair.clear();
            leftConverter.clear();
            rightConverter.clear();
            cleared = true;
        }
    }

    return out;
}

// Compares one channel by its largest absolute error. A size mismatch returns from this helper
// before the loop can index past the shorter vector, but the calling test goes on to its next
// comparison.
void expectWithinRounding (const std::vector<double>& actual, const std::vector<double>& reference, const std::string& what)
{
    ASSERT_EQ (actual.size(), reference.size()) << what;
    double peak = 0.0, worst = 0.0;

    for (std::size_t i = 0; i < reference.size(); ++i)
    {
        peak = std::max (peak, std::abs (reference[i]));
        worst = std::max (worst, std::abs (actual[i] - reference[i]));
    }

    // The bound grows with loud signals and has a floor for quiet ones: a peak of 40 allows 4e-13,
    // a peak of 0.5 still allows 1e-14.
    EXPECT_LE (worst, tolerance * std::max (1.0, peak)) << what << " (peak " << peak << ")";
    // Two silent streams would agree perfectly, so the reference must also carry some signal.
    EXPECT_GT (peak, 0.1) << what << ": the stream should carry the signal";
}
} // namespace

//==============================================================================
// Both channels through one convolution give today's two single-channel streams, to rounding, with
// either kernel set, up and down, at every order: the same counts call by call, frames or plain
// channels, short, long and uneven calls, a clear in the middle, and signals far above full
// scale.
TEST (FirPairConverters, GiveTwoSingleChannelConvertersOutputToRounding)
{
    struct Case
    {
        const char* name;
        std::uint32_t stride;
        std::vector<std::uint32_t> calls;
        double gain;
        std::size_t clearAfter;
    };

    // The stride affects the paired down runs alone; up runs and the single-channel reference read
    // plain arrays in every case.
    const std::vector<Case> cases {
        { "frames, calls of 128", 2, { 128 }, 1.0, 0 },
        { "frames, calls of 1024", 2, { 1024 }, 1.0, 0 },
        { "plain channels, uneven calls", 1, { 1, 14, 666, 128, 1000, 26, 4, 1022 }, 1.0, 0 },
        { "frames, odd calls, loud", 2, { 7, 333, 9 }, 40.0, 0 },
        { "frames, cleared mid-stream", 2, { 100, 257 }, 1.0, 5000 },
    };

    const auto noise = wavelith::test::uniformNoiseChannels (2, 20000, 7);

    for (const auto& test : cases)
    {
        // These are copies, because the gain is applied in place and the next case needs the
        // unscaled noise again.
        auto left = noise[0], right = noise[1];

        for (auto& x : left)
            x *= test.gain;

        // The right channel has half the gain and the opposite sign, 40 against -20 in the loud
        // case. Each channel is judged by its own peak, so error spilling over from the louder
        // left counts against the right one's tighter bound.
        for (auto& x : right)
            x *= -0.5 * test.gain;

        for (const auto instructions : { Instructions::best, Instructions::baseline })
        {
            for (std::uint32_t order = 1; order <= 5; ++order)
            {
                for (const bool up : { true, false })
                {
                    const auto name = std::string (instructions == Instructions::best ? "best kernels, " : "plain kernels, ")
                                    + std::to_string (1u << order) + "x " + (up ? "up, " : "down, ") + test.name;
                    // Reference and pair use the same kernel set, so a difference comes from the
                    // pairing and not from the choice of instructions.
                    const auto reference = convert (instructions, order, up, false, test.stride, test.calls, left, right,
                                                    test.clearAfter);
                    const auto paired = convert (instructions, order, up, true, test.stride, test.calls, left, right,
                                                 test.clearAfter);
                    expectWithinRounding (paired.left, reference.left, name + ", left");
                    expectWithinRounding (paired.right, reference.right, name + ", right");
                }
            }
        }
    }
}

// The pair converters' products read half of each real kernel's spectrum and take the other half
// as its conjugate: they must give the products with the whole kernels, for every octave of
// positions, with one set of kernels and with two, with either kernel set.
TEST (FirPairConverters, ProductsWithHalfKeptRealKernelsGiveThoseWithWholeKernels)
{
    for (const std::uint32_t size : { 16u, 32u, 128u })
    {
        for (const std::uint32_t count : { 1u, 6u })
        {
            for (const auto instructions : { Instructions::best, Instructions::baseline })
            {
                const auto& kernels = getKernelSet (instructions);
                const ScrambledFft fft (size, kernels);
                const auto kept = ScrambledFft::getRealKeptLength (size);
                // Enough for 2 * count kernels of size / 2 taps: with size 32 and count 6, 192
                // taps make 12 kernels of 16.
                const auto taps = wavelith::test::uniformNoise ((std::size_t) 2 * count * size / 2, 11);
                const auto signal = wavelith::test::uniformNoise ((std::size_t) 2 * count * size, 12);
                // Each spectrum is stored as its real parts followed by its imaginary parts. A
                // whole kernel therefore takes 2 * size doubles and a half-kept one 2 * kept, and
                // these strides must be used in all the offsets below.
                polyrate::AlignedVector<double> whole (2 * (std::size_t) size * 2 * count), half (2 * (std::size_t) kept * 2 * count);
                polyrate::AlignedVector<double> spectra (2 * (std::size_t) size * count), mirrored (spectra.size());

                // Two sets of `count` kernels of size / 2 taps each, as the converters cut them.
                for (std::uint32_t k = 0; k < 2 * count; ++k)
                {
                    // Kernels 0 to count - 1 form the first set and the rest the second, so the
                    // second set starts at kernel `count`. Both forms are made from the same taps.
                    auto* re = whole.data() + 2 * (std::size_t) size * k;
                    auto* keptRe = half.data() + 2 * (std::size_t) kept * k;
                    fft.forwardOfReal (taps, (std::size_t) k * size / 2, size / 2, 1.0, re, re + size);
                    fft.forwardOfRealKept (taps, (std::size_t) k * size / 2, size / 2, 1.0, keptRe, keptRe + kept);
                }

                std::vector<const double*> plain, inMirroredOrder;

                for (std::uint32_t p = 0; p < count; ++p)
                {
                    auto* re = spectra.data() + 2 * (std::size_t) size * p;
                    // Real and imaginary parts lie next to each other, so one copy moves both
                    // before the transform runs in place.
                    std::copy (signal.begin() + 2 * size * p, signal.begin() + 2 * size * (p + 1), re);
                    fft.forward (re, re + size);
                    // The same spectrum is kept in two orders, since multiplyAccumulate reads the
                    // plain one and multiplyAccumulateOfReal the mirrored one. The stored pointers
                    // stay valid because neither buffer is resized.
                    auto* m = mirrored.data() + 2 * (std::size_t) size * p;
                    std::copy (re, re + 2 * size, m);
                    fft.toMirroredOrder (m, m + size);
                    plain.push_back (re);
                    inMirroredOrder.push_back (m);
                }

                std::vector<polyrate::AlignedVector<double>> expected (2, polyrate::AlignedVector<double> (2 * size));
                // Copied before any product is written to `expected`, so all six output buffers
                // start out alike.
                std::vector<polyrate::AlignedVector<double>> one (2, expected[0]), both (2, expected[0]);
                const auto* otherHalf = half.data() + 2 * (std::size_t) kept * count;
                kernels.multiplyAccumulate (plain.data(), whole.data(), expected[0].data(), size, count);
                kernels.multiplyAccumulate (plain.data(), whole.data() + 2 * (std::size_t) size * count, expected[1].data(), size, count);
                // Null for the second kernels and second output asks for one set alone; the last
                // call handles both sets together. Spectra go in mirrored, but the results are
                // compared index by index with the plain products, so they must come out in the
                // plain order.
                kernels.multiplyAccumulateOfReal (inMirroredOrder.data(), half.data(), nullptr, one[0].data(), nullptr, size, count);
                kernels.multiplyAccumulateOfReal (inMirroredOrder.data(), otherHalf, nullptr, one[1].data(), nullptr, size, count);
                kernels.multiplyAccumulateOfReal (inMirroredOrder.data(), half.data(), otherHalf, both[0].data(), both[1].data(),
                                                  size, count);

                for (std::size_t set = 0; set < 2; ++set)
                {
                    double peak = 0.0, worstOne = 0.0, worstBoth = 0.0;

                    for (std::size_t i = 0; i < 2 * size; ++i)
                    {
                        peak = std::max (peak, std::abs (expected[set][i]));
                        worstOne = std::max (worstOne, std::abs (one[set][i] - expected[set][i]));
                        worstBoth = std::max (worstBoth, std::abs (both[set][i] - expected[set][i]));
                    }

                    const auto what = "size " + std::to_string (size) + ", " + std::to_string (count) + " partitions, "
                                    + (instructions == Instructions::best ? "best" : "plain") + " kernels, set "
                                    + std::to_string (set);
                    EXPECT_LE (worstOne, 1.0e-14 * peak) << what << ", alone";
                    EXPECT_LE (worstBoth, 1.0e-14 * peak) << what << ", both sets at once";
                    // The bounds above scale with the peak and have no floor, so this also shows
                    // that the products are large enough for the comparison to mean something.
                    EXPECT_GT (peak, 1.0) << what;
                }
            }
        }
    }
}

// The pair converters take each window's spectrum straight in the mirrored order: it must be the
// forward transform's, reordered, to the bit, at the size with a transform of its own and at
// those without, with either kernel set.
TEST (FirPairConverters, ForwardTransformInMirroredOrderIsTheForwardTransformMirrored)
{
    for (const std::uint32_t size : { 16u, 32u, 64u, 128u, 256u })
    {
        for (const auto instructions : { Instructions::best, Instructions::baseline })
        {
            const ScrambledFft fft (size, getKernelSet (instructions));
            const auto signal = wavelith::test::uniformNoise (2 * (std::size_t) size, 13);
            polyrate::AlignedVector<double> window (signal.begin(), signal.end()), expected (2 * (std::size_t) size),
                mirrored (expected.size());
            // The transforms take the two halves of the window as separate pointers. At size 16
            // the real halves start at 0 and 8 and the imaginary ones at 16 and 24. Both
            // transforms read this one window and write elsewhere.
            const auto* re = window.data();
            const auto* im = re + size;
            const auto half = size / 2;

            fft.forward (re, im, re + half, im + half, expected.data(), expected.data() + size);
            fft.toMirroredOrder (expected.data(), expected.data() + size);
            fft.forwardMirrored (re, im, re + half, im + half, mirrored.data(), mirrored.data() + size);

            EXPECT_TRUE (std::equal (expected.begin(), expected.end(), mirrored.begin()))
                << "size " << size << ", " << (instructions == Instructions::best ? "best" : "plain") << " kernels";
        }
    }
}

// The up converter at 2x takes its frames straight from the last pass of the two inverse
// transforms: they must be the second halves of the two results, merged, to the bit.
TEST (FirPairConverters, InverseTransformsToFramePairsAreTheInverseTransformsMerged)
{
    for (const std::uint32_t size : { 16u, 64u, 128u, 256u })
    {
        for (const auto instructions : { Instructions::best, Instructions::baseline })
        {
            const auto& kernels = getKernelSet (instructions);
            const ScrambledFft fft (size, kernels);
            const auto half = size / 2;
            const auto spectra = wavelith::test::uniformNoise (4 * (std::size_t) size, 14);
            // Each spectrum has `size` real parts and then `size` imaginary parts, so the two
            // together use all 4 * size values.
            polyrate::AlignedVector<double> a (spectra.begin(), spectra.begin() + 2 * size), b (spectra.begin() + 2 * size, spectra.end());
            std::vector<double> expected (4 * (std::size_t) half), frames (expected.size());

            // The inverse works in place and would destroy the spectra that the direct route still
            // needs, so the reference route runs on copies.
            auto aCopy = a, bCopy = b;
            fft.inverseSecondHalf (aCopy.data(), aCopy.data() + size);
            fft.inverseSecondHalf (bCopy.data(), bCopy.data() + size);
            // Reading starts at `half` in each part, at size 16 positions 8 to 15 and 24 to 31.
            // Four runs of `half` values fill the 4 * half outputs.
            kernels.mergeFramePairs (aCopy.data() + half, aCopy.data() + size + half, bCopy.data() + half,
                                     bCopy.data() + size + half, expected.data(), half);
            fft.inverseSecondHalvesToFramePairs (a.data(), a.data() + size, b.data(), b.data() + size, frames.data());

            EXPECT_EQ (frames, expected) << "size " << size << ", " << (instructions == Instructions::best ? "best" : "plain")
                                         << " kernels";
        }
    }
}

TEST (FirPairConverters, ProcessAndClearNeitherAllocateNorLock)
{
    if (! wavelith::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks unavailable in this build";

    // At stride 2 the longest call, 1024 frames, reads up to index 1 + 2 * 1023 = 2047, the last
    // element.
    const auto input = wavelith::test::uniformNoise (2048, 3);

    for (std::uint32_t order = 1; order <= 5; ++order)
    {
        FirPairDownConverter down (1024, transitionPercent, getKernelSet (Instructions::best), order);
        FirPairUpConverter up (1024, transitionPercent, getKernelSet (Instructions::best), order);
        // Created after the converters, so that memory taken by their constructors is not counted.
        wavelith::test::ScopedAllocationCounter counter;

        for (const std::uint32_t length : { 1u, 1024u, 7u, 1024u, 64u, 1000u, 1024u })
        {
            double* left = nullptr;
            double* right = nullptr;
            down.process (input.data(), input.data() + 1, 2, length, left, right);
            // Null inputs are tried as well, for both channels here and for the right one alone in
            // the up converter, so those paths are held to the same rule.
            down.process (nullptr, nullptr, 1, length, left, right);
            up.process (input.data(), nullptr, length, left);
        }

        // The counter is still running, so clearing is included in the totals read below.
        down.clear();
        up.clear();
        EXPECT_EQ (counter.getAllocations(), 0) << "order " << order;
        EXPECT_EQ (counter.getLocks(), 0) << "order " << order;
    }
}
