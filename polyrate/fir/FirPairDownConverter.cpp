/*
 * Lowers the rate of two channels by a power of two through a partitioned overlap-save
 * convolution. Input passes from process through feedStages, which runs the half-band stages for
 * factors above 2, to feed, which sorts frames into even and odd arrays and calls convolveBlock
 * whenever a block is full. The results wait in one queue per channel, and process hands out a
 * number that depends only on the input counted so far. Partly filled blocks carry over between
 * calls, and clear restarts the stream with its leading zeros already fed.
 */
#include "polyrate/fir/FirPairDownConverter.h"

#include "polyrate/fir/FilterDesign.h"
#include "polyrate/fir/FirConverter.h"

#include <algorithm>

namespace polyrate::fir
{
namespace
{
constexpr auto B = FirConverter::blockLength;
// A window spans two blocks because a partition of B taps spoils the first B results of a circular
// convolution by wrap-around, leaving exactly B good ones.
constexpr auto size = 2 * B;
constexpr auto kept = ScrambledFft::getRealKeptLength (size);
} // namespace

// The kernel set is held by pointer, so it must outlive the converter. The initialisers build on
// each other (factor, then chunk, then the buffer sizes), so the members' declaration order
// matters.
FirPairDownConverter::FirPairDownConverter (std::uint32_t maxInputLengthToUse, double transitionPercent,
                                            const KernelSet& kernelsToUse, std::uint32_t order)
    : kernels (&kernelsToUse),
      factor (1u << order),
      chunk (factor * B),
      maxInputLength (std::max<std::uint32_t> (1, maxInputLengthToUse)),
      fft (size, kernelsToUse),
      blocks (8 * (std::size_t) B, 0.0),
      output (2 * (std::size_t) size, 0.0),
      leftPing (order > 1 ? chunk / 2 + 2 : 0, 0.0),
      leftPong (leftPing.size(), 0.0),
      rightPing (leftPing.size(), 0.0),
      rightPong (leftPing.size(), 0.0),
      zeros (order > 1 ? chunk : 0, 0.0),
      leftQueue ((B - 1) + 2 * (maxInputLength / factor + 2 * B), maxInputLength / factor + 2 * B),
      rightQueue ((B - 1) + 2 * (maxInputLength / factor + 2 * B), maxInputLength / factor + 2 * B)
{
    // Output n is sum_m h[2m] x[2(n - m)] + sum_m h[2m - 1] x[2(n - m) + 1].
    const auto taps = FilterDesign::firstStage (transitionPercent);
    // The extra element is for the odd branch, which starts one place late: with an even number of
    // taps the last one lands at index taps.size() / 2.
    const auto branchLength = taps.size() / 2 + 1;
    std::vector<double> even (branchLength, 0.0), odd (branchLength, 0.0);

    // Five taps t0 to t4 give even = t0, t2, t4 and odd = 0, t1, t3. odd[0] stays zero because
    // output n must not depend on x[2n + 1], which comes after x[2n].
    for (std::size_t i = 0; i < taps.size(); ++i)
        (i % 2 == 0 ? even[i / 2] : odd[(i + 1) / 2]) = taps[i];

    numPartitions = (std::uint32_t) ((branchLength + B - 1) / B);
    kernelSpectra.assign (4 * (std::size_t) kept * numPartitions, 0.0);
    history.assign (4 * (std::size_t) size * numPartitions, 0.0);
    spectra.assign (2 * (std::size_t) numPartitions, nullptr);

    // The 1/size of the inverse transform is folded into the kernel spectra. The branches are
    // real, so half of each spectrum is kept (less to read from the cache on every block).
    for (std::uint32_t p = 0; p < numPartitions; ++p)
    {
        for (std::uint32_t branch = 0; branch < 2; ++branch)
        {
            // Even and odd branches alternate within each partition, the same order in which
            // convolveBlock lists the spectra, so that entry i of one meets entry i of the other.
            auto* re = kernelSpectra.data() + 2 * (std::size_t) kept * (2 * p + branch);
            fft.forwardOfRealKept (branch == 0 ? even : odd, (std::size_t) p * B, B, 1.0 / size, re, re + kept);
        }
    }

    // As FirConverter's down path: the whole cascade's delay, in input samples, made a multiple of
    // 2^order by leading zeros, then dropped as whole outputs, and output handed out up to B - 1
    // samples late for steady counts.
    std::uint64_t delay = 0;
    leftStages.reserve (order - 1);
    rightStages.reserve (order - 1);

    for (auto stage = order; stage >= 2; --stage)
    {
        leftStages.emplace_back (stage, (chunk >> (order - stage)) + 2, kernelsToUse);
        rightStages.emplace_back (stage, (chunk >> (order - stage)) + 2, kernelsToUse);
        // A stage's delay counts its own input samples, each worth 2^(order - stage) samples of
        // the converter's input, hence the shift.
        delay += (std::uint64_t) leftStages.back().getDelay() << (order - stage);
    }

    delay += (std::uint64_t) (taps.size() - 1) / 2 << (order - 1);
    // With factor 4 and a delay of 10, two zeros make 12, so 3 whole outputs are dropped. The
    // outer remainder turns a full factor into 0 when the delay is already a multiple.
    leadingZeros = (std::uint32_t) ((factor - delay % factor) % factor);
    dropped = (delay + leadingZeros) / factor;
    withheld = dropped + (B - 1);
    // Must come last: it sends the leading zeros through the stages and gives the queues the
    // dropped count, all of which are set up above.
    clear();
}

void FirPairDownConverter::convolveBlock() noexcept
{
    // Overlap-save: each window is the last block followed by the new one, transformed where
    // they lie.
    const auto* next = blocks.data() + 4 * (std::size_t) B * slot;
    const auto* last = blocks.data() + 4 * (std::size_t) B * (1 - slot);
    newest = newest + 1 == numPartitions ? 0 : newest + 1;
    auto* spectrum = history.data() + 4 * (std::size_t) size * newest;
    fft.forwardMirrored (last, last + B, next, next + B, spectrum, spectrum + size);
    fft.forwardMirrored (last + 2 * B, last + 3 * B, next + 2 * B, next + 3 * B, spectrum + 2 * size, spectrum + 3 * size);
    // The block just transformed becomes the older half of the next window, and feed overwrites
    // the one before it.
    slot = 1 - slot;

    // Partition p needs the window from p blocks ago, so the ring is walked backwards: with 3
    // partitions and newest = 1 the order is 1, 0, 2.
    for (std::uint32_t p = 0, s = newest; p < numPartitions; ++p)
    {
        spectra[2 * p] = history.data() + 4 * (std::size_t) size * s;
        spectra[2 * p + 1] = spectra[2 * p] + 2 * size;
        s = s == 0 ? numPartitions - 1 : s - 1;
    }

    // Both branches of every partition add up in one spectrum, so a single inverse transform
    // serves the whole filter.
    kernels->multiplyAccumulateOfReal (spectra.data(), kernelSpectra.data(), nullptr, output.data(), nullptr, size,
                                       2 * numPartitions);
    fft.inverseSecondHalf (output.data(), output.data() + size);

    // The second half of the window belongs to the new block: left real, right imaginary.
    const auto* re = output.data() + B;
    const auto* im = output.data() + size + B;
    std::copy (re, re + B, leftQueue.getWritePointer());
    std::copy (im, im + B, rightQueue.getWritePointer());
    leftQueue.commit (B);
    rightQueue.commit (B);
}

void FirPairDownConverter::feed (const double* left, const double* right, std::uint32_t stride, std::uint32_t length) noexcept
{
    for (std::uint32_t i = 0; i < length;)
    {
        auto* block = blocks.data() + 4 * (std::size_t) B * slot;
        // Stops at the end of the input or of the block, whichever is first, so writes stay inside
        // the slot and filled meets 2 * B exactly.
        const auto end = filled + std::min (length - i, 2 * B - filled);

        // Even frames to the first two arrays, odd ones to the last two: whole pairs of frames
        // at once, a frame without its partner alone.
        const auto put = [&] (std::uint32_t frame)
        {
            // Frame 5 goes to index 2 of the odd arrays, at 2 * B + 2 for the left channel and B
            // further on for the right.
            auto* to = block + (frame % 2) * 2 * B + frame / 2;
            to[0] = left != nullptr ? left[(std::size_t) i * stride] : 0.0;
            to[B] = right != nullptr ? right[(std::size_t) i * stride] : 0.0;
            ++i;
        };

        // A previous call may have ended between two partners. Completing that pair makes filled
        // even, which the paths below rely on when they start at filled / 2.
        if (filled % 2 != 0 && filled < end)
            put (filled++);

        if (left != nullptr && stride == 2 && right == left + 1)
        {
            // Pair-interleaved frames: four doubles are two frames.
            const auto pairsToTake = (end - filled) / 2;
            auto* evenRe = block + filled / 2;
            kernels->splitFramePairs (left + 2 * (std::size_t) i, evenRe, evenRe + B, evenRe + 2 * B, evenRe + 3 * B, pairsToTake);
            filled += 2 * pairsToTake;
            i += 2 * pairsToTake;
        }
        else if (left != nullptr && right != nullptr)
        {
            auto* evenRe = block + filled / 2;
            const auto* l = left + (std::size_t) i * stride;
            const auto* r = right + (std::size_t) i * stride;
            const auto pairsToTake = (end - filled) / 2;

            for (std::uint32_t j = 0; j < pairsToTake; ++j, l += 2 * stride, r += 2 * stride)
            {
                evenRe[j] = l[0];
                evenRe[j + B] = r[0];
                evenRe[j + 2 * B] = l[stride];
                evenRe[j + 3 * B] = r[stride];
            }

            filled += 2 * pairsToTake;
            i += 2 * pairsToTake;
        }

        // Takes the last frame of an odd count, and all remaining frames when either channel is
        // null, since neither path above runs then.
        while (filled < end)
            put (filled++);

        if (filled == 2 * B)
        {
            convolveBlock();
            filled = 0;
        }
    }
}

void FirPairDownConverter::feedStages (const double* left, const double* right, std::uint32_t stride,
                                       std::uint32_t length) noexcept
{
    if (leftStages.empty())
    {
        feed (left, right, stride, length);
        return;
    }

    // Above 2x: chunk by chunk through each channel's half-band stages, then both into the
    // convolution.
    const auto throughStages = [this] (std::vector<HalfbandDownStage>& stages, const double* source, std::uint32_t sourceStride,
                                       std::uint32_t count, double* ping, double* pong, const double*& result)
    {
        // The two buffers alternate so that no stage writes over its own input; the result is
        // whichever was written last, pong after two stages.
        auto* destination = ping;

        for (auto& stage : stages)
        {
            count = stage.process (source, count, sourceStride, destination);
            source = destination;
            sourceStride = 1;
            destination = destination == ping ? pong : ping;
        }

        result = source;
        return count;
    };

    for (std::uint32_t offset = 0; offset < length;)
    {
        const auto count = std::min (chunk, length - offset);
        const auto* fromLeft = left != nullptr ? left + (std::size_t) offset * stride : zeros.data();
        const auto* fromRight = right != nullptr ? right + (std::size_t) offset * stride : zeros.data();
        const double* leftResult = nullptr;
        const double* rightResult = nullptr;
        // Silence is read with stride 1 whatever the caller's stride, as zeros holds just one
        // chunk of samples.
        const auto produced = throughStages (leftStages, fromLeft, left != nullptr ? stride : 1, count, leftPing.data(),
                                             leftPong.data(), leftResult);
        // The count is the same as the left channel's: both sets of stages have seen equal input
        // lengths since clear, so they hold back unpaired samples alike.
        throughStages (rightStages, fromRight, right != nullptr ? stride : 1, count, rightPing.data(), rightPong.data(),
                       rightResult);
        feed (leftResult, rightResult, 1, produced);
        offset += count;
    }
}

std::uint32_t FirPairDownConverter::process (const double* left, const double* right, std::uint32_t stride,
                                             std::uint32_t length, double*& leftOutput, double*& rightOutput) noexcept
{
    length = std::min (length, maxInputLength);
    leftQueue.beginCall();
    rightQueue.beginCall();
    feedStages (left, right, stride, length);
    totalInput += length;

    const auto yielded = (totalInput + leadingZeros) / factor;
    // With factor 4, 3 dropped and a block length of 8, withheld would be 10: 43 input samples and
    // 1 leading zero yield 11, so one output is due. Up to B - 1 yielded outputs may still sit in
    // an unfinished block, so withholding that many keeps the queues from running short.
    const auto target = yielded > withheld ? yielded - withheld : 0;
    auto count = (std::uint32_t) (target - delivered);
    auto rightCount = count;
    leftOutput = leftQueue.take (count);
    rightOutput = rightQueue.take (rightCount);
    delivered += count;
    return count;
}

void FirPairDownConverter::clear() noexcept
{
    std::fill (history.begin(), history.end(), 0.0);
    std::fill (blocks.begin(), blocks.end(), 0.0);
    std::fill (output.begin(), output.end(), 0.0);

    for (auto& stage : leftStages)
        stage.clear();

    for (auto& stage : rightStages)
        stage.clear();

    newest = slot = filled = 0;
    leftQueue.reset (dropped);
    rightQueue.reset (dropped);
    totalInput = delivered = 0;
    // Runs after the resets, because it leaves samples in the stages and blocks. It bypasses
    // process so that totalInput stays 0; process adds leadingZeros itself. Being fewer than
    // factor, the zeros bring at most one sample to feed, so no block is convolved here.
    feedStages (nullptr, nullptr, 1, leadingZeros);
}
} // namespace polyrate::fir
