/*
 * Prints, as text, what a processor's current settings make of a sine. The signal path is read
 * from the processor once, CurveHarmonics analyses it for each of the two channels at the
 * requested level, and the figures go to the given stream. Levels and gains pass through one
 * shared formatter, so silence looks the same throughout.
 */
#include "render/CurveAnalysis.h"

#include "dsp/CurveHarmonics.h"
#include "dsp/GainRamp.h"
#include "processor/WavelithAudioProcessor.h"

#include <ostream>

namespace wavelith::render
{
namespace
{
juce::String decibels (double dB)
{
    // Silence reads as a number scripts take in, not as the floor's arbitrary value.
    return dB <= CurveHarmonics::floorDb ? juce::String ("-inf") : juce::String (dB, 2);
}

// Takes a linear gain; one that comes out at or below the floor prints as "-inf".
juce::String gainDb (double gain)
{
    return decibels (CurveHarmonics::toDb (gain));
}
} // namespace

void printCurveAnalysis (WavelithAudioProcessor& processor, double levelDb, std::ostream& out)
{
    // Read once before the loop, so that both channels are described from the same settings.
    const auto path = processor.readAnalysedPath();
    const auto midSide = processor.parameters.midSide->get();
    // The first index is Mid-Side off or on, the second the channel.
    const char* const names[2][2] = { { "left", "right" }, { "mid", "side" } };

    out << "A sine through the whole path at 1x: input gain, curve, output gain, wet blend with the dry\n"
           "signal, and Remove DC settled (" << (path.removeDc ? "on" : "off") << ").\n";

    for (int c = 0; c < 2; ++c)
    {
        // The analysis takes a linear peak: -6 dBFS becomes about 0.501.
        const auto harmonics = CurveHarmonics::analyse (path, c, decibelsToGain (levelDb));

        out << "Channel " << c << " (" << names[midSide ? 1 : 0][c] << "): a sine at " << juce::String (levelDb, 2)
            << " dBFS at the input, input gain " << gainDb (path.inputGain[c]) << " dB, output gain " << gainDb (path.outputGain[c])
            << " dB, wet " << juce::String (100.0 * path.wet[c], 0) << " %, " << juce::String (path.numKnots) << " knots"
            << (path.symmetryFlags[c] != 0.0 ? ", symmetric" : "") << '\n'
            << (harmonics.relativeToInput ? "  harmonic  dB re the input's sine (the output has no fundamental)\n"
                                          : "  harmonic  dB re fundamental\n");

        // Starts at 1, the fundamental; amplitude 0 is the DC, printed further down.
        for (int k = 1; k <= CurveHarmonics::numHarmonics; ++k)
            out << "  " << juce::String (k).paddedLeft (' ', 8) << "  " << decibels (harmonics.harmonicDb (k)) << '\n';

        // Infinite when there is no fundamental to relate to, which is put in words; otherwise a
        // ratio, so 0.01 prints as 1.0000 %.
        const auto thd = harmonics.thd();
        out << "  THD       " << (std::isinf (thd) ? juce::String ("no fundamental") : juce::String (100.0 * thd, 4) + " % (" + decibels (harmonics.thdDb()) + " dB)") << '\n'
            << "  DC        " << decibels (harmonics.dcDb()) << " dBFS (" << juce::String (harmonics.amplitudes[0], 6) << ")\n"
            << "  Output    " << decibels (harmonics.outputRmsDb()) << " dBFS RMS, "
            << decibels (CurveHarmonics::toDb (harmonics.outputPeak)) << " dBFS peak\n";
    }
}
} // namespace wavelith::render
