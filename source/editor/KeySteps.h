#pragma once

#include <juce_core/juce_core.h>

namespace wavelith
{
//==============================================================================
/**
    How far one key press or one notch of the wheel moves a value, for a knob and for a knot of
    the curve view alike: a step of about a hundredth of the range, rounded to 1, 2 or 5 times a
    power of ten (1 dB for the gains, 0.05 for a knot's position); a fine step (Shift held) a
    tenth of that; a page (PageUp, PageDown) ten steps. No step is smaller than the parameter's
    interval.
*/
struct KeySteps
{
    double step = 1.0, fine = 0.1, page = 10.0;

    /** The steps for a value between `start` and `end` that moves in multiples of `interval`
        (0: any value).
    */
    static KeySteps forRange (double start, double end, double interval);

    /** The step to take: fine or not. */
    double get (bool fineStep) const noexcept { return fineStep ? fine : step; }
};

} // namespace wavelith
