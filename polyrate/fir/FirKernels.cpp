/*
 * Picks the table of inner loops a converter runs with: the AVX2 one if it is compiled in and a
 * processor check, made once and then kept, passes, otherwise the baseline.
 */
#include "polyrate/fir/FirKernels.h"

#if defined(_MSC_VER) && ! defined(__clang__) && defined(_M_X64)
 #include <immintrin.h>
 #include <intrin.h>
#endif

namespace polyrate::fir
{
namespace
{
bool detectAvx2AndFma() noexcept
{
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    // These also check that the system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#elif defined(_MSC_VER) && defined(_M_X64)
    int info[4];
    __cpuid (info, 1);
    const bool fma = (info[2] & (1 << 12)) != 0;
    // The bit test must come first, because _xgetbv is an illegal instruction where the system has
    // not enabled it; 0x6 asks for both SSE and AVX state.
    const bool osSavesAvx = (info[2] & (1 << 27)) != 0 && (_xgetbv (0) & 0x6) == 0x6;
    __cpuidex (info, 7, 0);
    const bool avx2 = (info[1] & (1 << 5)) != 0;
    return fma && osSavesAvx && avx2;
#else
    return false;
#endif
}
} // namespace

bool hasAvx2Kernels() noexcept
{
    static const bool available = detail::avx2Kernels() != nullptr && detectAvx2AndFma();
    return available;
}

const KernelSet& getKernelSet (Instructions instructions) noexcept
{
    if (instructions == Instructions::best && hasAvx2Kernels())
        return *detail::avx2Kernels();

    return detail::baselineKernels();
}
} // namespace polyrate::fir
