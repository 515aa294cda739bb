/*
 * Prints a text report of what the current curve does to a sine, channel by channel. The knots are
 * loaded from the parameters into a shaper, CurveHarmonics analyses them at the level that reaches
 * the curve, and the results are formatted in decibels. The input gain goes into the analysis
 * itself, while the output gain is added to the finished RMS and peak figures.
 */
#include "render/CurveAnalysis.h"

#include "dsp/CurveHarmonics.h"
#include "dsp/GainRamp.h"
#include "dsp/SplineShaper.h"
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
} // namespace

void printCurveAnalysis (WavelithAudioProcessor& processor, double levelDb, std::ostream& out)
{
    auto& parameters = processor.parameters;

    // The curve as the audio path loads it, from the parameters as they are now.
    const auto shaper = SplineShaper::create();
    const auto numKnots = parameters.spline->updateTargets (*shaper);
    const auto midSide = parameters.midSide->get();
    // The first index is the Mid-Side switch and the second the channel, so the labels follow what
    // the two channels carry.
    const char* const names[2][2] = { { "left", "right" }, { "mid", "side" } };

    for (int c = 0; c < 2; ++c)
    {
        const auto inputGainDb = (double) parameters.inputGain.getChannel (c)->get();
        const auto outputGainDb = (double) parameters.outputGain.getChannel (c)->get();
        const auto symmetric = parameters.symmetry.getChannel (c).getValue();
        // Multiplying the gains adds the decibels: a level of -6 dB with an input gain of 12 dB
        // meets the curve at +6 dB. The curve is not linear, so this gain cannot be added to the
        // results afterwards.
        const auto sinePeak = decibelsToGain (levelDb) * decibelsToGain (inputGainDb);
        const auto harmonics = CurveHarmonics::analyse (shaper->targets.data(), numKnots, Double2 (symmetric ? 1.0 : 0.0), c, sinePeak);

        out << "Channel " << c << " (" << names[midSide ? 1 : 0][c] << "): a sine at " << juce::String (levelDb, 2)
            << " dBFS, input gain " << juce::String (inputGainDb, 2) << " dB, " << juce::String (numKnots) << " knots"
            << (symmetric ? ", symmetric" : "") << '\n'
            << "  harmonic  dB re fundamental\n";

        for (int k = 1; k <= CurveHarmonics::numHarmonics; ++k)
            out << "  " << juce::String (k).paddedLeft (' ', 8) << "  " << decibels (harmonics.harmonicDb (k)) << '\n';

        // The THD is a ratio to the fundamental: 0.0125 prints as "1.2500 %". Without a
        // fundamental it is infinite, which is reported in words. The DC figures leave out the
        // output gain.
        const auto thd = harmonics.thd();
        out << "  THD       " << (std::isinf (thd) ? juce::String ("no fundamental") : juce::String (100.0 * thd, 4) + " % (" + decibels (harmonics.thdDb()) + " dB)") << '\n'
            << "  DC        " << decibels (harmonics.dcDb()) << " dBFS (" << juce::String (harmonics.amplitudes[0], 6) << ")\n"
            << "  Output    " << decibels (harmonics.outputRmsDb() + outputGainDb) << " dBFS RMS, "
            << decibels (CurveHarmonics::toDb (harmonics.outputPeak) + outputGainDb) << " dBFS peak (after the output gain of "
            << juce::String (outputGainDb, 2) << " dB)\n";
    }
}
} // namespace wavelith::render
