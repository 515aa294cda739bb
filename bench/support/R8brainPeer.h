#pragma once

// Our adapter for the r8brain peer of fir_oversampling_bench; r8brain itself is not in this
// repository. Its tree stays outside the checkout and the build is pointed at it with
// WAVELITH_R8BRAIN_DIR (bench/fir_oversampling.cmake compiles its headers and its PFFFT from
// there). Only this translation unit sees those headers and their flags (AVX2/FMA, the
// double-precision FFT); the bench sees the plain interface below.

#include <memory>

namespace wavelith::bench
{
/** One channel of r8brain's linear-phase resampler from inputRate to outputRate, for calls of at
    most maxInputLength samples, with the given transition band (percent of the lower rate's
    band between its -3 dB point and Nyquist) and stop-band attenuation (dB).
*/
class R8brainPeer
{
public:
    R8brainPeer (double inputRate, double outputRate, int maxInputLength, double transitionBand, double attenuation);
    ~R8brainPeer();

    /** Converts `count` samples; `output` points to the samples made, which stay valid until the
        next call. Returns how many. The resampler drops its own start-up delay, so the first calls
        make fewer samples than they take.
    */
    int process (double* input, int count, double*& output);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace wavelith::bench
