/*
 * Keeps a half-band stage's coefficients and memories in the kernels' register layout and hands
 * each block to the AVX2/FMA or the SSE2 kernels. Processor support is detected once into a flag
 * that the queries and both processing directions consult. The three input shapes of up-sampling
 * meet in one private template; down-sampling takes pair frames only.
 */
#include "polyrate/iir/AllpassHalfbandStage.h"

#include "polyrate/iir/AllpassHalfbandKernels.h"

#include <algorithm>

namespace polyrate
{
namespace
{
bool detectAvx2Fma() noexcept
{
    // The initialisation is needed when this runs before main(), from a static initialiser.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

// Reads false until its initialiser has run, so a static initialiser that runs earlier gets SSE2.
const bool hasAvx2Fma = detectAvx2Fma();
} // namespace

bool isHalfbandKernelSupported (HalfbandKernel kernel) noexcept
{
    return kernel == HalfbandKernel::sse2 || hasAvx2Fma;
}

HalfbandKernel getFastestHalfbandKernel() noexcept
{
    return hasAvx2Fma ? HalfbandKernel::avx2Fma : HalfbandKernel::sse2;
}

//==============================================================================
template <int NC>
void AllpassHalfbandStage<NC>::setCoefficients (const double* coefficients) noexcept
{
    // Each coefficient goes to two places, because the down kernels want chain B low in each
    // register. With NC = 5, coefficient 0 lands in slots 16, 17 and 30, 31, and coefficient 1 in
    // 18, 19 and 28, 29.
    for (int i = 0; i < NC; ++i)
    {
        values[Layout::coefficient (i)] = values[Layout::coefficient (i) + 1] = coefficients[i];
        values[Layout::downCoefficient (i)] = values[Layout::downCoefficient (i) + 1] = coefficients[i];
    }
}

// One fill is enough because the layout puts both kinds of memory before the coefficients: 16
// doubles for NC = 5.
template <int NC>
void AllpassHalfbandStage<NC>::clear() noexcept
{
    // The input memories and the previous outputs, with the spare slot of an odd count.
    std::fill (values, values + Layout::coefficients, 0.0);
}

template <int NC>
template <typename Input>
void AllpassHalfbandStage<NC>::upSampleFrom (Input input, double* output, std::uint32_t numFrames,
                                             HalfbandKernel kernel) noexcept
{
    // An unsupported choice falls back to SSE2 rather than fault on an illegal instruction.
    if (kernel == HalfbandKernel::avx2Fma && hasAvx2Fma)
        kernels::upSampleAvx2Fma<NC> (values, input, output, numFrames);
    else
        kernels::upSampleSse2<NC> (values, input, output, numFrames);
}

template <int NC>
void AllpassHalfbandStage<NC>::upSample (const double* input, double* output, std::uint32_t numFrames,
                                         HalfbandKernel kernel) noexcept
{
    upSampleFrom (kernels::PairFrames { input }, output, numFrames, kernel);
}

template <int NC>
void AllpassHalfbandStage<NC>::upSample (const double* channel0, const double* channel1, double* output,
                                         std::uint32_t numFrames, HalfbandKernel kernel) noexcept
{
    // Tested once per call, so the choice of a silent lane 1 costs nothing per frame.
    if (channel1 != nullptr)
        upSampleFrom (kernels::TwoChannels { channel0, channel1 }, output, numFrames, kernel);
    else
        upSampleFrom (kernels::OneChannel { channel0 }, output, numFrames, kernel);
}

template <int NC>
void AllpassHalfbandStage<NC>::downSample (const double* input, double* output, std::uint32_t numOutputFrames,
                                           HalfbandKernel kernel) noexcept
{
    if (kernel == HalfbandKernel::avx2Fma && hasAvx2Fma)
        kernels::downSampleAvx2Fma<NC> (values, input, output, numOutputFrames);
    else
        kernels::downSampleSse2<NC> (values, input, output, numOutputFrames);
}

// The member templates are defined only here, so a new coefficient count needs a line here and its
// extern twin in the header.
template class AllpassHalfbandStage<11>;
template class AllpassHalfbandStage<5>;
template class AllpassHalfbandStage<3>;
template class AllpassHalfbandStage<2>;
} // namespace polyrate
