#include "polyrate/fir/FirPairUpConverter.h"

#include "polyrate/fir/FilterDesign.h"
#include "polyrate/fir/FirConverter.h"

#include <algorithm>

namespace polyrate::fir
{
namespace
{
constexpr auto B = FirConverter::blockLength;
constexpr auto size = 2 * B;
constexpr auto kept = ScrambledFft::getRealKeptLength (size);
} // namespace

FirPairUpConverter::FirPairUpConverter (std::uint32_t maxInputLengthToUse, double transitionPercent, const KernelSet& kernelsToUse,
                                        std::uint32_t order)
    : kernels (&kernelsToUse),
      factor (1u << order),
      maxInputLength (std::max<std::uint32_t> (1, maxInputLengthToUse)),
      fft (size, kernelsToUse),
      blocks (4 * (std::size_t) B, 0.0),
      evenOutput (2 * (std::size_t) size, 0.0),
      oddOutput (2 * (std::size_t) size, 0.0),
      leftLast (order > 1 ? (std::size_t) factor * B : 0, 0.0),
      rightLast (order > 1 ? (std::size_t) factor * B : 0, 0.0),
      queue (2 * (factor * (B - 1) + 2 * factor * (maxInputLength + B)), 2 * factor * (maxInputLength + B))
{
    // Output 2j is sum_m h[2m] x[j - m], output 2j + 1 is sum_m h[2m + 1] x[j - m], with the
    // filter scaled by 2 for the inserted zeros.
    const auto taps = FilterDesign::firstStage (transitionPercent);
    const auto branchLength = (taps.size() + 1) / 2;
    std::vector<double> even (branchLength, 0.0), odd (branchLength, 0.0);

    for (std::size_t i = 0; i < taps.size(); ++i)
        (i % 2 == 0 ? even[i / 2] : odd[i / 2]) = 2.0 * taps[i];

    numPartitions = (std::uint32_t) ((branchLength + B - 1) / B);
    kernelSpectra.assign (4 * (std::size_t) kept * numPartitions, 0.0);
    history.assign (2 * (std::size_t) size * numPartitions, 0.0);
    spectra.assign (numPartitions, nullptr);

    // The 1/size of the inverse transform is folded into the kernel spectra. The branches are
    // real, so half of each spectrum is kept (less to read from the cache on every block).
    for (std::uint32_t branch = 0; branch < 2; ++branch)
    {
        for (std::uint32_t p = 0; p < numPartitions; ++p)
        {
            auto* re = kernelSpectra.data() + 2 * (std::size_t) kept * (branch * numPartitions + p);
            fft.forwardOfRealKept (branch == 0 ? even : odd, (std::size_t) p * B, B, 1.0 / size, re, re + kept);
        }
    }

    // As FirConverter's up path: the filters' delay dropped, and output handed out up to
    // 2^order (B - 1) frames late for steady counts.
    filterDelay = (taps.size() - 1) / 2;
    leftStages.reserve (order - 1);
    rightStages.reserve (order - 1);

    for (std::uint32_t stage = 2; stage <= order; ++stage)
    {
        leftStages.emplace_back (stage, B << (stage - 1), kernelsToUse);
        rightStages.emplace_back (stage, B << (stage - 1), kernelsToUse);
        filterDelay = 2 * filterDelay + leftStages.back().getDelay();
    }

    withheld = filterDelay + factor * (B - 1);
    clear();
}

void FirPairUpConverter::convolveBlock() noexcept
{
    // Overlap-save: the window is the last block followed by the new one, transformed where
    // they lie.
    const auto* next = blocks.data() + 2 * (std::size_t) B * slot;
    const auto* last = blocks.data() + 2 * (std::size_t) B * (1 - slot);
    newest = newest + 1 == numPartitions ? 0 : newest + 1;
    auto* spectrum = history.data() + 2 * (std::size_t) size * newest;
    // In the order the products with half kernels read; both branches take each spectrum in one
    // pass, so the history is read once per block.
    fft.forwardMirrored (last, last + B, next, next + B, spectrum, spectrum + size);
    slot = 1 - slot;

    for (std::uint32_t p = 0, s = newest; p < numPartitions; ++p)
    {
        spectra[p] = history.data() + 2 * (std::size_t) size * s;
        s = s == 0 ? numPartitions - 1 : s - 1;
    }

    const auto* evenKernels = kernelSpectra.data();
    const auto* oddKernels = evenKernels + 2 * (std::size_t) kept * numPartitions;
    kernels->multiplyAccumulateOfReal (spectra.data(), evenKernels, oddKernels, evenOutput.data(), oddOutput.data(), size,
                                       numPartitions);
    // The second half of each window belongs to the new block: frame 2j from the even outputs,
    // frame 2j + 1 from the odd ones, left real and right imaginary, written out by the inverse
    // transforms' last pass.
    if (leftStages.empty())
    {
        fft.inverseSecondHalvesToFramePairs (evenOutput.data(), evenOutput.data() + size, oddOutput.data(),
                                             oddOutput.data() + size, queue.getWritePointer());
        queue.commit (4 * B);
        return;
    }

    fft.inverseSecondHalf (evenOutput.data(), evenOutput.data() + size);
    fft.inverseSecondHalf (oddOutput.data(), oddOutput.data() + size);

    // Above 2x each channel goes on alone, every stage writing straight into the next one's input.
    const auto numStages = leftStages.size();
    kernels->mergePairs (evenOutput.data() + B, oddOutput.data() + B, leftStages[0].getInput(), B);
    kernels->mergePairs (evenOutput.data() + size + B, oddOutput.data() + size + B, rightStages[0].getInput(), B);
    std::uint32_t produced = 2 * B;

    for (std::size_t s = 0; s < numStages; ++s)
    {
        const bool last = s + 1 == numStages;
        leftStages[s].process (leftStages[s].getInput(), produced, last ? leftLast.data() : leftStages[s + 1].getInput());
        rightStages[s].process (rightStages[s].getInput(), produced, last ? rightLast.data() : rightStages[s + 1].getInput());
        produced *= 2;
    }

    kernels->mergePairs (leftLast.data(), rightLast.data(), queue.getWritePointer(), produced);
    queue.commit (2 * produced);
}

std::uint32_t FirPairUpConverter::process (const double* left, const double* right, std::uint32_t length,
                                           double*& frames) noexcept
{
    length = std::min (length, maxInputLength);
    queue.beginCall();

    for (std::uint32_t i = 0; i < length;)
    {
        auto* block = blocks.data() + 2 * (std::size_t) B * slot;
        const auto take = std::min (length - i, B - filled);

        if (left != nullptr)
            std::copy (left + i, left + i + take, block + filled);
        else
            std::fill (block + filled, block + filled + take, 0.0);

        if (right != nullptr)
            std::copy (right + i, right + i + take, block + B + filled);
        else
            std::fill (block + B + filled, block + B + filled + take, 0.0);

        filled += take;
        i += take;

        if (filled == B)
        {
            convolveBlock();
            filled = 0;
        }
    }

    totalInput += length;
    const auto yielded = (std::uint64_t) factor * totalInput;
    const auto target = yielded > withheld ? yielded - withheld : 0;
    auto count = (std::uint32_t) (2 * (target - delivered));
    frames = queue.take (count);
    count /= 2;
    delivered += count;
    return count;
}

void FirPairUpConverter::clear() noexcept
{
    std::fill (history.begin(), history.end(), 0.0);
    std::fill (blocks.begin(), blocks.end(), 0.0);
    std::fill (evenOutput.begin(), evenOutput.end(), 0.0);
    std::fill (oddOutput.begin(), oddOutput.end(), 0.0);

    for (auto& stage : leftStages)
        stage.clear();

    for (auto& stage : rightStages)
        stage.clear();

    newest = slot = filled = 0;
    queue.reset (2 * filterDelay);
    totalInput = delivered = 0;
}
} // namespace polyrate::fir
