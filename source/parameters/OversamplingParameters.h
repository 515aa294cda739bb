#pragma once

#include "parameters/WrappedBoolParameter.h"

namespace wavelith
{
//==============================================================================
/** The two parameters that configure the oversampling engines. */
struct OversamplingParameters
{
    /** "Oversampling": the choice index is the order (0 to polyrate::maxSupportedOrder), the
        factor being 2 to its power.
    */
    juce::AudioParameterChoice* order = nullptr;

    /** "Linear-Phase-Oversampling": FIR resamplers (with latency) instead of the allpass cascades. */
    WrappedBoolParameter linearPhase;
};

} // namespace wavelith
