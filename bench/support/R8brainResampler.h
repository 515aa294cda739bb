#pragma once

// r8brain's resampler behind a plain interface, so that only its own translation unit sees its
// headers and is compiled with its flags (AVX2/FMA, its double-precision FFT). Built only when
// the benchmark is given an r8brain tree (WAVELITH_R8BRAIN_DIR).

#include <memory>

namespace wavelith::bench
{
/** One channel of r8brain's linear-phase resampler from inputRate to outputRate, for calls of at
    most maxInputLength samples, with the given transition band (percent of the lower rate's
    band between its -3 dB point and Nyquist) and stop-band attenuation (dB).
*/
class R8brainResampler
{
public:
    R8brainResampler (double inputRate, double outputRate, int maxInputLength, double transitionBand, double attenuation);
    ~R8brainResampler();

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
