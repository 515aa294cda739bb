#pragma once

#include <iosfwd>

namespace wavelith
{
class WavelithAudioProcessor;
}

namespace wavelith::render
{
/** Prints, for each channel, what the processor makes of a sine whose peak at the plug-in's
    input is `levelDb` dBFS, through the whole path at 1x (CurveHarmonics::analyse of
    WavelithAudioProcessor::readAnalysedPath, what the editor's harmonics view shows): the first
    harmonics in dB relative to the output's fundamental (or to the input's sine, when the output
    has none), the THD, the DC offset and the output level. Writes no audio.
*/
void printCurveAnalysis (WavelithAudioProcessor& processor, double levelDb, std::ostream& out);
} // namespace wavelith::render
