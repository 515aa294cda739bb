#pragma once

// The inner loops of AllpassHalfbandStage, specialised per coefficient count. Internal to the
// library: only AllpassHalfbandStage.cpp includes this.
//
// `state` is the stage's value array: chain A's input memory, chain B's input memory, then per
// section its coefficient and its previous output, each a pair of doubles (see
// AllpassHalfbandStage). A kernel loads it into registers, runs the frames and stores the
// memories back. Frame loops test their count after each frame, so they run at least once.
// Input and output take unaligned accesses: as fast as aligned ones on the library's 64-byte
// aligned buffers, and no fault on a caller's plain array.

#include <cstdint>
#include <emmintrin.h>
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

template <int NC, typename Input>
void upSampleSse2 (double* state, Input input, double* output, std::uint32_t numFrames) noexcept
{
    __m128d coefficient[NC], previousOutput[NC];

#pragma GCC unroll 16
    for (int i = 0; i < NC; ++i)
    {
        coefficient[i] = _mm_load_pd (state + 4 + 4 * i);
        previousOutput[i] = _mm_load_pd (state + 6 + 4 * i);
    }

    __m128d inputMemoryA = _mm_load_pd (state);
    __m128d inputMemoryB = _mm_load_pd (state + 2);
    std::uint32_t frame = 0;

    do
    {
        const auto x = loadFrame (input, frame);

        auto u = x;
        auto previousInput = inputMemoryA;

#pragma GCC unroll 16
        for (int i = 0; i < NC; i += 2)
        {
            const auto y = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (u, previousOutput[i]), coefficient[i]), previousInput);
            previousInput = previousOutput[i];
            previousOutput[i] = y;
            u = y;
        }

        const auto outputA = u;
        u = x;
        previousInput = inputMemoryB;

#pragma GCC unroll 16
        for (int i = 1; i < NC; i += 2)
        {
            const auto y = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (u, previousOutput[i]), coefficient[i]), previousInput);
            previousInput = previousOutput[i];
            previousOutput[i] = y;
            u = y;
        }

        _mm_storeu_pd (output + 4 * frame, outputA);
        _mm_storeu_pd (output + 4 * frame + 2, u);
        inputMemoryA = x;
        inputMemoryB = x;
    }
    while (++frame < numFrames);

    _mm_store_pd (state, inputMemoryA);
    _mm_store_pd (state + 2, inputMemoryB);

#pragma GCC unroll 16
    for (int i = 0; i < NC; ++i)
        _mm_store_pd (state + 6 + 4 * i, previousOutput[i]);
}

template <int NC>
void downSampleSse2 (double* state, const double* input, double* output, std::uint32_t numOutputFrames) noexcept
{
    __m128d coefficient[NC], previousOutput[NC];

#pragma GCC unroll 16
    for (int i = 0; i < NC; ++i)
    {
        coefficient[i] = _mm_load_pd (state + 4 + 4 * i);
        previousOutput[i] = _mm_load_pd (state + 6 + 4 * i);
    }

    __m128d inputMemoryA = _mm_load_pd (state);
    __m128d inputMemoryB = _mm_load_pd (state + 2);
    const auto half = _mm_set1_pd (0.5);
    std::uint32_t frame = 0;

    do
    {
        const auto x0 = _mm_loadu_pd (input + 4 * frame);
        const auto x1 = _mm_loadu_pd (input + 4 * frame + 2);

        auto u = x1;
        auto previousInput = inputMemoryA;

#pragma GCC unroll 16
        for (int i = 0; i < NC; i += 2)
        {
            const auto y = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (u, previousOutput[i]), coefficient[i]), previousInput);
            previousInput = previousOutput[i];
            previousOutput[i] = y;
            u = y;
        }

        const auto outputA = u;
        u = x0;
        previousInput = inputMemoryB;

#pragma GCC unroll 16
        for (int i = 1; i < NC; i += 2)
        {
            const auto y = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (u, previousOutput[i]), coefficient[i]), previousInput);
            previousInput = previousOutput[i];
            previousOutput[i] = y;
            u = y;
        }

        _mm_storeu_pd (output + 2 * frame, _mm_mul_pd (half, _mm_add_pd (outputA, u)));
        inputMemoryA = x1;
        inputMemoryB = x0;
    }
    while (++frame < numOutputFrames);

    _mm_store_pd (state, inputMemoryA);
    _mm_store_pd (state + 2, inputMemoryB);

#pragma GCC unroll 16
    for (int i = 0; i < NC; ++i)
        _mm_store_pd (state + 6 + 4 * i, previousOutput[i]);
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
// unused section with coefficient 0 in chain B's half.

#define POLYRATE_AVX2_FMA __attribute__ ((target ("avx2,fma")))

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

/** Sections `low` and `high` side by side, offset 0 for their coefficients, 2 for their previous
    outputs; a negative index stands for the unused section, all zeros. */
POLYRATE_AVX2_FMA inline __m256d loadSections (const double* state, int low, int high, int offset) noexcept
{
    const auto lowHalf = low >= 0 ? _mm_load_pd (state + 4 + 4 * low + offset) : _mm_setzero_pd();
    const auto highHalf = high >= 0 ? _mm_load_pd (state + 4 + 4 * high + offset) : _mm_setzero_pd();
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (lowHalf), highHalf, 1);
}

template <int NC, typename Input>
POLYRATE_AVX2_FMA void upSampleAvx2Fma (double* state, Input input, double* output, std::uint32_t numFrames) noexcept
{
    constexpr int numPairs = (NC + 1) / 2;
    __m256d coefficient[numPairs], previousOutput[numPairs];

#pragma GCC unroll 16
    for (int m = 0; m < numPairs; ++m)
    {
        const auto sectionB = 2 * m + 1 < NC ? 2 * m + 1 : -1;
        coefficient[m] = loadSections (state, 2 * m, sectionB, 0);
        previousOutput[m] = loadSections (state, 2 * m, sectionB, 2);
    }

    auto inputMemory = _mm256_load_pd (state); // [A | B]
    std::uint32_t frame = 0;

    do
    {
        const auto x = loadFrameTwice (input, frame);

        auto u = x;
        auto previousInput = inputMemory;

#pragma GCC unroll 16
        for (int m = 0; m < numPairs; ++m)
        {
            const auto y = _mm256_fnmadd_pd (coefficient[m], previousOutput[m],
                                             _mm256_fmadd_pd (coefficient[m], u, previousInput));
            previousInput = previousOutput[m];
            previousOutput[m] = y;
            u = y;
        }

        if constexpr ((NC & 1) != 0)
            u = _mm256_blend_pd (u, previousOutput[numPairs - 2], 0b1100);

        _mm256_storeu_pd (output + 4 * frame, u);
        inputMemory = x;
    }
    while (++frame < numFrames);

    _mm256_store_pd (state, inputMemory);

#pragma GCC unroll 16
    for (int m = 0; m < numPairs; ++m)
    {
        _mm_store_pd (state + 6 + 8 * m, _mm256_castpd256_pd128 (previousOutput[m]));

        if (2 * m + 1 < NC)
            _mm_store_pd (state + 10 + 8 * m, _mm256_extractf128_pd (previousOutput[m], 1));
    }
}

template <int NC>
POLYRATE_AVX2_FMA void downSampleAvx2Fma (double* state, const double* input, double* output, std::uint32_t numOutputFrames) noexcept
{
    constexpr int numPairs = (NC + 1) / 2;
    __m256d coefficient[numPairs], previousOutput[numPairs];

    // Chain B low, chain A high; the unused section of an odd count sits in the low half.
#pragma GCC unroll 16
    for (int m = 0; m < numPairs; ++m)
    {
        const auto sectionB = 2 * m + 1 < NC ? 2 * m + 1 : -1;
        coefficient[m] = loadSections (state, sectionB, 2 * m, 0);
        previousOutput[m] = loadSections (state, sectionB, 2 * m, 2);
    }

    const auto stored = _mm256_load_pd (state); // [A | B]
    auto inputMemory = _mm256_permute2f128_pd (stored, stored, 0x01); // [B | A]
    const auto half = _mm_set1_pd (0.5);
    std::uint32_t frame = 0;

    do
    {
        const auto x = _mm256_loadu_pd (input + 4 * frame); // [x0 for B | x1 for A]

        auto u = x;
        auto previousInput = inputMemory;

#pragma GCC unroll 16
        for (int m = 0; m < numPairs; ++m)
        {
            const auto y = _mm256_fnmadd_pd (coefficient[m], previousOutput[m],
                                             _mm256_fmadd_pd (coefficient[m], u, previousInput));
            previousInput = previousOutput[m];
            previousOutput[m] = y;
            u = y;
        }

        const auto outputA = _mm256_extractf128_pd (u, 1);
        auto outputB = _mm256_castpd256_pd128 (u);

        if constexpr ((NC & 1) != 0)
            outputB = _mm256_castpd256_pd128 (previousOutput[numPairs - 2]);

        _mm_storeu_pd (output + 2 * frame, _mm_mul_pd (half, _mm_add_pd (outputA, outputB)));
        inputMemory = x;
    }
    while (++frame < numOutputFrames);

    _mm256_store_pd (state, _mm256_permute2f128_pd (inputMemory, inputMemory, 0x01));

#pragma GCC unroll 16
    for (int m = 0; m < numPairs; ++m)
    {
        _mm_store_pd (state + 6 + 8 * m, _mm256_extractf128_pd (previousOutput[m], 1));

        if (2 * m + 1 < NC)
            _mm_store_pd (state + 10 + 8 * m, _mm256_castpd256_pd128 (previousOutput[m]));
    }
}

#undef POLYRATE_AVX2_FMA
} // namespace polyrate::kernels
