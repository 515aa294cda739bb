/*
 * Returns whichever form of the switch is set, as their common base.
 */
#include "parameters/WrappedBoolParameter.h"

namespace wavelith
{
juce::RangedAudioParameter* WrappedBoolParameter::getParameter() const noexcept
{
    if (boolParameter != nullptr)
        return boolParameter;

    return floatParameter;
}

} // namespace wavelith
