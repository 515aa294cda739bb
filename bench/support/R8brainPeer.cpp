/*
 * Keeps one r8b::CDSPResampler in a heap-allocated Impl and forwards construction and every
 * process call to it, so callers need only the plain class.
 */
#include "support/R8brainPeer.h"

#include <CDSPResampler.h>

namespace wavelith::bench
{
struct R8brainPeer::Impl
{
    r8b::CDSPResampler resampler;

    Impl (double inputRate, double outputRate, int maxInputLength, double transitionBand, double attenuation)
        : resampler (inputRate, outputRate, maxInputLength, transitionBand, attenuation, r8b::fprLinearPhase)
    {
    }
};

R8brainPeer::R8brainPeer (double inputRate, double outputRate, int maxInputLength, double transitionBand,
                                    double attenuation)
    : impl (std::make_unique<Impl> (inputRate, outputRate, maxInputLength, transitionBand, attenuation))
{
}

// Defaulted here, not in the header, because unique_ptr can delete Impl only where its type is
// complete.
R8brainPeer::~R8brainPeer() = default;

int R8brainPeer::process (double* input, int count, double*& output)
{
    return impl->resampler.process (input, count, output);
}
} // namespace wavelith::bench
