#pragma once

#include <iosfwd>

namespace wavelith
{
class WavelithAudioProcessor;
}

namespace wavelith::render
{
/** Prints, for each channel, what the processor's current curve does to a sine whose peak at the
    plug-in's input is `levelDb` dBFS (the channel's input gain applies, as in a render): the
    first harmonics in dB relative to the fundamental, the THD, the DC offset and the level that
    leaves the curve after the output gain. Writes no audio.
*/
void printCurveAnalysis (WavelithAudioProcessor& processor, double levelDb, std::ostream& out);
} // namespace wavelith::render
