#pragma once

// The inner loops of AllpassHalfbandStage, specialised per coefficient count. Internal to the
// library: only AllpassHalfbandStage.cpp includes this.
//
// `state` is the stage's value array, laid out as detail::AllpassHalfbandLayout says. A kernel
// loads it into registers, runs the frames and stores the memories back. Frame loops test their
// count after each frame, so they run at least once.
// Input and output take unaligned accesses: as fast as aligned ones on the library's 64-byte
// aligned buffers, and no fault on a caller's plain array.

#include "polyrate/iir/AllpassHalfbandStage.h"

#include <cstdint>
#include <emmintrin.h>
#include <type_traits>
#include <utility>
#include <immintrin.h>

namespace polyrate::kernels
{
//==============================================================================
// Where the up-sampling kernels read their frames from: pair-interleaved frames, or two plain
// channels (the first stage reads the caller's channels directly, saving a copy), or one plain
// channel with a spare lane of zeros.

struct PairFrames
{
    const double* frames;
};

struct TwoChannels
{
    const double* lane0;
    const double* lane1;
};

struct OneChannel
{
    const double* lane0;
};

inline __m128d loadFrame (const PairFrames& input, std::uint32_t frame) noexcept
{
    return _mm_loadu_pd (input.frames + 2 * frame);
}

inline __m128d loadFrame (const TwoChannels& input, std::uint32_t frame) noexcept
{
    return _mm_loadh_pd (_mm_load_sd (input.lane0 + frame), input.lane1 + frame);
}

inline __m128d loadFrame (const OneChannel& input, std::uint32_t frame) noexcept
{
    return _mm_load_sd (input.lane0 + frame);
}

//==============================================================================
// SSE2: one channel pair per register, chains A and B one after the other, every section exactly
// y = (u - y')·c + u'.

/** The state of one stage in SSE2 registers, one section per register. */
template <int NC>
struct Sse2Registers
{
    __m128d coefficient[NC], previousOutput[NC];
    __m128d inputMemoryA, inputMemoryB;

    using Layout = detail::AllpassHalfbandLayout<NC>;

    explicit Sse2Registers (const double* state) noexcept
    {
#pragma GCC unroll 16
        for (int i = 0; i < NC; ++i)
        {
            coefficient[i] = _mm_load_pd (state + Layout::coefficient (i));
            previousOutput[i] = _mm_load_pd (state + Layout::previousOutput (i));
        }

        inputMemoryA = _mm_load_pd (state + Layout::inputMemoryA);
        inputMemoryB = _mm_load_pd (state + Layout::inputMemoryB);
    }

    void storeTo (double* state) const noexcept
    {
        _mm_store_pd (state + Layout::inputMemoryA, inputMemoryA);
        _mm_store_pd (state + Layout::inputMemoryB, inputMemoryB);

#pragma GCC unroll 16
        for (int i = 0; i < NC; ++i)
            _mm_store_pd (state + Layout::previousOutput (i), previousOutput[i]);
    }

    /** One frame x through the chain whose first section is `first` (0 for A, 1 for B). */
    template <int first>
    __m128d runChain (__m128d x, __m128d previousInput) noexcept
    {
        auto u = x;

#pragma GCC unroll 16
        for (int i = first; i < NC; i += 2)
        {
            const auto y = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (u, previousOutput[i]), coefficient[i]), previousInput);
            previousInput = previousOutput[i];
            previousOutput[i] = y;
            u = y;
        }

        return u;
    }
};

template <int NC, typename Input>
void upSampleSse2 (double* state, Input input, double* output, std::uint32_t numFrames) noexcept
{
    Sse2Registers<NC> r (state);
    std::uint32_t frame = 0;

    do
    {
        const auto x = loadFrame (input, frame);
        _mm_storeu_pd (output + 4 * frame, r.template runChain<0> (x, r.inputMemoryA));
        _mm_storeu_pd (output + 4 * frame + 2, r.template runChain<1> (x, r.inputMemoryB));
        r.inputMemoryA = x;
        r.inputMemoryB = x;
    }
    while (++frame < numFrames);

    r.storeTo (state);
}

template <int NC>
void downSampleSse2 (double* state, const double* input, double* output, std::uint32_t numOutputFrames) noexcept
{
    Sse2Registers<NC> r (state);
    const auto half = _mm_set1_pd (0.5);
    std::uint32_t frame = 0;

    do
    {
        const auto x0 = _mm_loadu_pd (input + 4 * frame);
        const auto x1 = _mm_loadu_pd (input + 4 * frame + 2);
        const auto outputA = r.template runChain<0> (x1, r.inputMemoryA);
        const auto outputB = r.template runChain<1> (x0, r.inputMemoryB);
        _mm_storeu_pd (output + 2 * frame, _mm_mul_pd (half, _mm_add_pd (outputA, outputB)));
        r.inputMemoryA = x1;
        r.inputMemoryB = x0;
    }
    while (++frame < numOutputFrames);

    r.storeTo (state);
}

//==============================================================================
// AVX2/FMA: chains A and B side by side in one 256-bit register, section 2m next to section
// 2m + 1, so both chains advance in one instruction. Every section computes
//     y = (c·u + u') - c·y'
// as two fused multiply-adds: only the second depends on y', so the recurrence from one frame
// to the next is a single FMA long instead of a subtract, a multiply and an add. This rounds
// differently from the SSE2 form, by about one unit in the last place per section.
//
// Up-sampling keeps A in the low half and B in the high half, so the two outputs of a frame are
// one 256-bit store. Down-sampling keeps B low and A high, so the two input frames (the first
// for B, the second for A) are one 256-bit load. With an odd count the last register carries an
// unused section with coefficient 0 in chain B's half; chain B's output is then the input of
// that last register.
//
// How the frames are scheduled depends on the register count P = (NC + 1) / 2:
// - P >= 3 (stages 1 and 2) has more than enough work per frame to fill the FMA units, but a
//   frame's chain is 2·P FMAs deep, and running it frame after frame keeps too many waiting
//   instructions for the scheduler to reach the next frame. The kernel is software-pipelined
//   instead: in one step register m processes frame t - m, reading what register m - 1 produced
//   in the step before, so every FMA of a step is independent of the others. The arithmetic is
//   exactly the one-frame form. The steps that fill and drain the pipeline are unrolled (no
//   branch per register at the ends of a call), and a down stage sums its frames two at a time.
// - P <= 2 (stages 3 to 5) has too little work to hide the FMA latency of the recurrence. The
//   kernel runs two frames per step and computes the second from the state before the first:
//       y1 = (c·u1 + u0) - c·(c·u0 + u') + c²·y'
//   one dependent FMA per two frames. y0 is the one-frame form; y1 differs from it by rounding,
//   a unit or two in the last place.

#define POLYRATE_AVX2_FMA __attribute__ ((target ("avx2,fma")))

// The frame loops below share the kernels' registers by reference: they must be inlined into the
// kernel, or every register becomes a memory access.
#define POLYRATE_AVX2_FMA_INLINE __attribute__ ((target ("avx2,fma"), always_inline)) inline

/** A frame of two channels in both halves: chains A and B take the same input. */
POLYRATE_AVX2_FMA inline __m256d loadFrameTwice (const PairFrames& input, std::uint32_t frame) noexcept
{
    return _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (input.frames + 2 * frame));
}

POLYRATE_AVX2_FMA inline __m256d loadFrameTwice (const TwoChannels& input, std::uint32_t frame) noexcept
{
    return _mm256_blend_pd (_mm256_broadcast_sd (input.lane0 + frame), _mm256_broadcast_sd (input.lane1 + frame), 0b1010);
}

POLYRATE_AVX2_FMA inline __m256d loadFrameTwice (const OneChannel& input, std::uint32_t frame) noexcept
{
    return _mm256_blend_pd (_mm256_broadcast_sd (input.lane0 + frame), _mm256_setzero_pd(), 0b1010);
}

/** The two halves of a register swapped: an up stage's order from a down stage's and back. */
POLYRATE_AVX2_FMA inline __m256d swapHalves (__m256d v) noexcept
{
    return _mm256_permute2f128_pd (v, v, 0x01);
}

/** A frame as the last register of the pipeline finishes it: that register's output, which holds
    chain A's, and its input, which holds chain B's when the count is odd (else the output). */
struct HeldFrame
{
    __m256d lastOutput, chainB;
};

/** The frames an up stage reads and writes: one input frame for both chains, two output frames
    (A then B) in one store. */
template <typename Input>
struct UpFrames
{
    static constexpr int chainBHalf = 0b1100;
    static constexpr bool sumsPairs = false;

    Input input;
    double* output;

    POLYRATE_AVX2_FMA __m256d load (std::uint32_t frame) const noexcept { return loadFrameTwice (input, frame); }
    POLYRATE_AVX2_FMA void store (std::uint32_t frame, __m256d chains) const noexcept
    {
        _mm256_storeu_pd (output + 4 * frame, chains);
    }

    POLYRATE_AVX2_FMA void storeTwo (std::uint32_t frame, __m256d first, __m256d second) const noexcept
    {
        store (frame, first);
        store (frame + 1, second);
    }
};

/** The frames a down stage reads and writes: two input frames (B's then A's) in one load, half
    the chains' sum out. */
struct DownFrames
{
    static constexpr int chainBHalf = 0b0011;

    /** Two frames are summed and halved with one add and one multiply (storeTwo). */
    static constexpr bool sumsPairs = true;

    const double* input;
    double* output;

    POLYRATE_AVX2_FMA __m256d load (std::uint32_t frame) const noexcept { return _mm256_loadu_pd (input + 4 * frame); }
    POLYRATE_AVX2_FMA void store (std::uint32_t frame, __m256d chains) const noexcept
    {
        const auto sum = _mm_add_pd (_mm256_extractf128_pd (chains, 1), _mm256_castpd256_pd128 (chains));
        _mm_storeu_pd (output + 2 * frame, _mm_mul_pd (_mm_set1_pd (0.5), sum));
    }

    /** Two consecutive frames with one add and one multiply: [A of the first | B of the second]
        plus [B of the first | A of the second], one lane-crossing shuffle and one blend. The
        second frame's chain B may come from another register (`secondB`, low half), which saves
        the blend that would have joined its chains. */
    POLYRATE_AVX2_FMA void storeTwo (std::uint32_t frame, __m256d first, __m256d second, __m256d secondB) const noexcept
    {
        const auto crossed = _mm256_permute2f128_pd (first, secondB, 0x21);
        const auto kept = _mm256_blend_pd (first, second, 0b1100);
        _mm256_storeu_pd (output + 2 * frame, _mm256_mul_pd (_mm256_set1_pd (0.5), _mm256_add_pd (crossed, kept)));
    }

    /** The same from two frames as the last register left them: taking each half from where it
        already is saves the blend that would join the first frame's chains. */
    POLYRATE_AVX2_FMA void storeTwo (std::uint32_t frame, HeldFrame first, HeldFrame second) const noexcept
    {
        const auto crossed = _mm256_permute2f128_pd (first.lastOutput, second.chainB, 0x21);
        const auto kept = _mm256_blend_pd (first.chainB, second.lastOutput, 0b1100);
        _mm256_storeu_pd (output + 2 * frame, _mm256_mul_pd (_mm256_set1_pd (0.5), _mm256_add_pd (crossed, kept)));
    }
};

/** One section pair for one frame: y = (c·u + u') - c·y'. */
POLYRATE_AVX2_FMA inline __m256d allpassSections (__m256d c, __m256d u, __m256d previousInput, __m256d previousOutput) noexcept
{
    return _mm256_fnmadd_pd (c, previousOutput, _mm256_fmadd_pd (c, u, previousInput));
}

/** Both chains' outputs from the last register's output and input: with an odd count chain B
    ended one register earlier. */
template <int NC, typename Frames>
POLYRATE_AVX2_FMA inline __m256d chainOutputs (__m256d lastOutput, __m256d lastInput) noexcept
{
    if constexpr ((NC & 1) != 0)
        return _mm256_blend_pd (lastOutput, lastInput, Frames::chainBHalf);
    else
        return lastOutput;
}

/** The chains of one stage in registers: coefficients, previous outputs and the previous input
    frame, in the half order of Frames. */
template <int NC>
struct ChainRegisters
{
    static constexpr int numPairs = (NC + 1) / 2;

    __m256d coefficient[numPairs], previousOutput[numPairs];
    __m256d previousFrame;
};

/** One frame through every register, one after the other. */
template <int NC, typename Frames>
POLYRATE_AVX2_FMA_INLINE void runOneFrame (ChainRegisters<NC>& r, const Frames& frames, std::uint32_t frame) noexcept
{
    const auto x = frames.load (frame);
    auto u = x, previousInput = r.previousFrame, lastInput = x;

#pragma GCC unroll 16
    for (int m = 0; m < ChainRegisters<NC>::numPairs; ++m)
    {
        lastInput = u;
        const auto y = allpassSections (r.coefficient[m], u, previousInput, r.previousOutput[m]);
        previousInput = r.previousOutput[m];
        r.previousOutput[m] = y;
        u = y;
    }

    frames.store (frame, chainOutputs<NC, Frames> (u, lastInput));
    r.previousFrame = x;
}

/** Two frames per step, the second computed from the state before the first (P <= 2). */
template <int NC, typename Frames>
POLYRATE_AVX2_FMA_INLINE void runLookAhead (ChainRegisters<NC>& r, const Frames& frames, std::uint32_t numFrames) noexcept
{
    constexpr int numPairs = ChainRegisters<NC>::numPairs;
    __m256d coefficientSquared[numPairs];

#pragma GCC unroll 16
    for (int m = 0; m < numPairs; ++m)
        coefficientSquared[m] = _mm256_mul_pd (r.coefficient[m], r.coefficient[m]);

    std::uint32_t frame = 0;

#pragma GCC unroll 2
    for (; frame + 1 < numFrames; frame += 2)
    {
        auto u0 = frames.load (frame), u1 = frames.load (frame + 1);
        auto previousInput = r.previousFrame, lastInput0 = u0, lastInput1 = u1;
        r.previousFrame = u1;

#pragma GCC unroll 16
        for (int m = 0; m < numPairs; ++m)
        {
            const auto c = r.coefficient[m];
            lastInput0 = u0;
            lastInput1 = u1;
            const auto a0 = _mm256_fmadd_pd (c, u0, previousInput);
            const auto a1 = _mm256_fmadd_pd (c, u1, u0);
            const auto y0 = _mm256_fnmadd_pd (c, r.previousOutput[m], a0);
            const auto y1 = _mm256_fmadd_pd (coefficientSquared[m], r.previousOutput[m], _mm256_fnmadd_pd (c, a0, a1));
            previousInput = r.previousOutput[m];
            r.previousOutput[m] = y1;
            u0 = y0;
            u1 = y1;
        }

        // A down stage with an odd count takes the second frame's chain B from the last
        // register's input directly, without joining the chains first.
        if constexpr (Frames::sumsPairs)
            frames.storeTwo (frame, chainOutputs<NC, Frames> (u0, lastInput0), u1, (NC & 1) != 0 ? lastInput1 : u1);
        else
            frames.storeTwo (frame, chainOutputs<NC, Frames> (u0, lastInput0), chainOutputs<NC, Frames> (u1, lastInput1));
    }

    if (frame < numFrames)
        runOneFrame (r, frames, frame);
}

/** What a pipeline step does with the frame its last register finishes. An up stage stores it;
    a down stage sums frames two at a time, so it holds the first of a pair and stores both with
    the second. Either is done the moment the last register is through, while its inputs are
    still in registers anyway: carried to the end of the step they would take two more registers,
    which the compiler finds by spilling a previous output or a pending sum. */
enum class Finished
{
    none,
    stored,
    held,
    storedWithHeld
};

/** One step of the pipeline over registers `lowest` to `highest`: register m finishes its frame,
    y = pending - c·y', and starts the next register on the same frame, pending = c·y + y'; with
    `loads`, register 0 starts on input frame `next`. The last register, when it takes part,
    finishes frame next - numPairs and hands it on as `finished` says. */
template <int lowest, int highest, bool loads, Finished finished, int NC, typename Frames>
POLYRATE_AVX2_FMA_INLINE void runPipelineStep (ChainRegisters<NC>& r, __m256d* pending, const Frames& frames,
                                               const double* coefficients, std::uint32_t next, HeldFrame& held) noexcept
{
    constexpr int numPairs = ChainRegisters<NC>::numPairs;
    static_assert (numPairs >= 2 && 0 <= lowest && lowest <= highest && highest < numPairs);
    static_assert ((finished == Finished::none) == (highest < numPairs - 1));

    // With more than three registers the coefficients are read from memory at every step: the
    // 16 registers are needed for the previous outputs and the pending sums, and a previous
    // output left on the stack instead puts a store and a load into its recurrence. Hiding where
    // the pointer points keeps the compiler from hoisting the loads out of the frame loop.
    if constexpr (numPairs > 3)
        asm ("" : "+r"(coefficients));
    auto nextCoefficient = _mm256_load_pd (coefficients + 4 * (highest + 1 < numPairs ? highest + 1 : highest));

    // Highest register first, so that each finishes its frame before its predecessor hands it
    // the next one.
#pragma GCC unroll 16
    for (int m = highest; m >= lowest; --m)
    {
        const auto coefficient = _mm256_load_pd (coefficients + 4 * m);
        const auto y = _mm256_fnmadd_pd (coefficient, r.previousOutput[m], pending[m]);

        // The last register's input is what its predecessor produced for this frame.
        if (m == numPairs - 1)
        {
            const auto lastInput = r.previousOutput[m > 0 ? m - 1 : 0];
            const auto frame = next - (std::uint32_t) numPairs;

            if constexpr (finished == Finished::stored)
                frames.store (frame, chainOutputs<NC, Frames> (y, lastInput));
            else if constexpr (finished == Finished::held)
                held = { y, (NC & 1) != 0 ? lastInput : y };
            else if constexpr (finished == Finished::storedWithHeld)
                frames.storeTwo (frame - 1, held, { y, (NC & 1) != 0 ? lastInput : y });
        }
        else
            pending[m + 1] = _mm256_fmadd_pd (nextCoefficient, y, r.previousOutput[m]);

        r.previousOutput[m] = y;
        nextCoefficient = coefficient;

        if (m == 0 && loads)
        {
            const auto x = frames.load (next);
            pending[0] = _mm256_fmadd_pd (coefficient, x, r.previousFrame);
            r.previousFrame = x;
        }
    }
}

/** Steps that read input frames and finish frames `frame` and frame + 1. */
template <int NC, typename Frames>
POLYRATE_AVX2_FMA_INLINE void runTwoPipelineSteps (ChainRegisters<NC>& r, __m256d* pending, const Frames& frames,
                                                   const double* coefficients, std::uint32_t frame) noexcept
{
    constexpr int last = ChainRegisters<NC>::numPairs - 1;
    constexpr auto first = Frames::sumsPairs ? Finished::held : Finished::stored;
    constexpr auto second = Frames::sumsPairs ? Finished::storedWithHeld : Finished::stored;
    const auto next = frame + (std::uint32_t) last + 1;
    HeldFrame held;
    runPipelineStep<0, last, true, first> (r, pending, frames, coefficients, next, held);
    runPipelineStep<0, last, true, second> (r, pending, frames, coefficients, next + 1, held);
}

/** The first numPairs - 1 steps: step t runs registers 0 to t and reads frame t + 1. */
template <int NC, typename Frames, int... t>
POLYRATE_AVX2_FMA_INLINE void fillPipeline (ChainRegisters<NC>& r, __m256d* pending, const Frames& frames,
                                            const double* coefficients, std::integer_sequence<int, t...>) noexcept
{
    HeldFrame unused;
    (runPipelineStep<0, t, true, Finished::none> (r, pending, frames, coefficients, (std::uint32_t) t + 1, unused), ...);
}

/** How drain step s hands on its frame: a down stage pairs steps 0 and 1, 2 and 3 and so on, and
    stores the one left over with an odd register count alone. */
template <typename Frames, int s, int numPairs>
constexpr Finished drainFinished()
{
    if constexpr (! Frames::sumsPairs || (s + 1 == numPairs && (s & 1) == 0))
        return Finished::stored;
    else
        return (s & 1) == 0 ? Finished::held : Finished::storedWithHeld;
}

/** The last numPairs steps: step s runs registers s to numPairs - 1 and reads nothing; they
    finish the last numPairs frames, from `first` on. */
template <int NC, typename Frames, int... s>
POLYRATE_AVX2_FMA_INLINE void drainPipeline (ChainRegisters<NC>& r, __m256d* pending, const Frames& frames,
                                             const double* coefficients, std::uint32_t first,
                                             std::integer_sequence<int, s...>) noexcept
{
    constexpr int numPairs = ChainRegisters<NC>::numPairs;
    HeldFrame held;
    (runPipelineStep<s, numPairs - 1, false, drainFinished<Frames, s, numPairs>()> (
         r, pending, frames, coefficients, first + (std::uint32_t) (numPairs + s), held),
     ...);
}

/** Software-pipelined (P >= 3): in step t register m processes frame t - m. The steps that fill
    and drain the pipeline are unrolled, so a call pays no branch per register for them; calls
    shorter than the pipeline run frame by frame, which computes exactly the same. */
template <int NC, typename Frames>
POLYRATE_AVX2_FMA_INLINE void runPipelined (ChainRegisters<NC>& r, const Frames& frames, const double* coefficients,
                                            std::uint32_t numFrames) noexcept
{
    constexpr auto numPairs = (std::uint32_t) ChainRegisters<NC>::numPairs;

    if (numFrames < numPairs)
    {
        std::uint32_t frame = 0;

        do
            runOneFrame (r, frames, frame);
        while (++frame < numFrames);

        return;
    }

    // Per register, c·u + u' of the frame it processes next. Each is set before it is read; the
    // initial value only keeps the compiler from seeing an uninitialised read.
    __m256d pending[numPairs];

#pragma GCC unroll 16
    for (std::uint32_t m = 0; m < numPairs; ++m)
        pending[m] = r.previousOutput[m];

    // The steps read the coefficients from a copy of their own: read from the stage, the loads
    // were held up behind output stores for some placements of the output buffer relative to
    // the stage (64-frame calls of stage 1 about 6 % slower), never with the copy.
    alignas (32) double copied[4 * numPairs];

#pragma GCC unroll 16
    for (std::uint32_t m = 0; m < numPairs; ++m)
        _mm256_store_pd (copied + 4 * m, r.coefficient[m]);

    coefficients = copied;
    const auto x = frames.load (0);
    pending[0] = _mm256_fmadd_pd (r.coefficient[0], x, r.previousFrame);
    r.previousFrame = x;

    fillPipeline (r, pending, frames, coefficients, std::make_integer_sequence<int, numPairs - 1>());

    // Steps numPairs - 1 to numFrames - 2 read frames numPairs to numFrames - 1 and finish frames
    // 0 to numFrames - numPairs - 1, two at a time so that a down stage sums them in one go.
    std::uint32_t frame = 0;

    for (; frame + 1 < numFrames - numPairs; frame += 2)
        runTwoPipelineSteps (r, pending, frames, coefficients, frame);

    if (frame < numFrames - numPairs)
    {
        HeldFrame unused;
        runPipelineStep<0, numPairs - 1, true, Finished::stored> (r, pending, frames, coefficients, frame + numPairs,
                                                                  unused);
        ++frame;
    }

    drainPipeline (r, pending, frames, coefficients, frame, std::make_integer_sequence<int, numPairs>());
}

/** The frames through the chains; `coefficients` are the registers' coefficients as the stage
    keeps them (the pipelined kernel reads them from memory at every step). */
template <int NC, typename Frames>
POLYRATE_AVX2_FMA_INLINE void runChains (ChainRegisters<NC>& r, const Frames& frames, const double* coefficients,
                                         std::uint32_t numFrames) noexcept
{
    if constexpr (ChainRegisters<NC>::numPairs <= 2)
        runLookAhead (r, frames, numFrames);
    else
        runPipelined (r, frames, coefficients, numFrames);
}

// The state is kept in a down stage's register order (chain B low): a down stage loads and stores
// it as it is, an up stage (chain A low) swaps the halves of its memories, a shuffle per register
// at each end of a call and none per frame.

template <int NC, typename Input>
POLYRATE_AVX2_FMA void upSampleAvx2Fma (double* state, Input input, double* output, std::uint32_t numFrames) noexcept
{
    using Layout = detail::AllpassHalfbandLayout<NC>;
    ChainRegisters<NC> r;

#pragma GCC unroll 16
    for (int m = 0; m < r.numPairs; ++m)
    {
        r.coefficient[m] = _mm256_load_pd (state + Layout::coefficients + 4 * m);
        r.previousOutput[m] = swapHalves (_mm256_load_pd (state + Layout::previousOutputs + 4 * m));
    }

    r.previousFrame = swapHalves (_mm256_load_pd (state + Layout::inputMemories));
    runChains (r, UpFrames<Input> { input, output }, state + Layout::coefficients, numFrames);
    _mm256_store_pd (state + Layout::inputMemories, swapHalves (r.previousFrame));

#pragma GCC unroll 16
    for (int m = 0; m < r.numPairs; ++m)
        _mm256_store_pd (state + Layout::previousOutputs + 4 * m, swapHalves (r.previousOutput[m]));
}

template <int NC>
POLYRATE_AVX2_FMA void downSampleAvx2Fma (double* state, const double* input, double* output, std::uint32_t numOutputFrames) noexcept
{
    using Layout = detail::AllpassHalfbandLayout<NC>;
    ChainRegisters<NC> r;

#pragma GCC unroll 16
    for (int m = 0; m < r.numPairs; ++m)
    {
        r.coefficient[m] = _mm256_load_pd (state + Layout::downCoefficients + 4 * m);
        r.previousOutput[m] = _mm256_load_pd (state + Layout::previousOutputs + 4 * m);
    }

    r.previousFrame = _mm256_load_pd (state + Layout::inputMemories);
    runChains (r, DownFrames { input, output }, state + Layout::downCoefficients, numOutputFrames);
    _mm256_store_pd (state + Layout::inputMemories, r.previousFrame);

#pragma GCC unroll 16
    for (int m = 0; m < r.numPairs; ++m)
        _mm256_store_pd (state + Layout::previousOutputs + 4 * m, r.previousOutput[m]);
}

#undef POLYRATE_AVX2_FMA_INLINE
#undef POLYRATE_AVX2_FMA
} // namespace polyrate::kernels
