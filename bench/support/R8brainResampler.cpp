/*
 * Hides an r8b::CDSPResampler behind a pointer to Impl, which takes the constructor's settings
 * unchanged and then does the work of each process call.
 */
#include "support/R8brainResampler.h"

#include <CDSPResampler.h>

namespace wavelith::bench
{
struct R8brainResampler::Impl
{
    r8b::CDSPResampler resampler;

    // Linear phase is fixed here; callers choose only the rates, the length limit, the band and
    // the attenuation.
    Impl (double inputRate, double outputRate, int maxInputLength, double transitionBand, double attenuation)
        : resampler (inputRate, outputRate, maxInputLength, transitionBand, attenuation, r8b::fprLinearPhase)
    {
    }
};

R8brainResampler::R8brainResampler (double inputRate, double outputRate, int maxInputLength, double transitionBand,
                                    double attenuation)
    : impl (std::make_unique<Impl> (inputRate, outputRate, maxInputLength, transitionBand, attenuation))
{
}

R8brainResampler::~R8brainResampler() = default;

int R8brainResampler::process (double* input, int count, double*& output)
{
    return impl->resampler.process (input, count, output);
}
} // namespace wavelith::bench
