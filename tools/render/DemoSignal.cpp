/*
 * Synthesises a stereo test signal in memory and writes it through AudioOutput. The first half is
 * a decaying chord, the second a rising sine sweep.
 */
#include "render/DemoSignal.h"

#include "render/AudioOutput.h"

#include <cmath>
#include <ostream>

namespace wavelith::render
{
namespace
{
constexpr double demoSampleRate = 48000.0;

juce::AudioBuffer<float> makeDemoSignal (double seconds)
{
    // Limited to 1 to 60 seconds here as well; 6 seconds give 288000 samples, with the sweep
    // starting at 144000.
    const auto length = (int) std::lround (juce::jlimit (1.0, 60.0, seconds) * demoSampleRate);

    juce::AudioBuffer<float> signal (2, length);
    const double chord[] = { 110.0, 164.81, 220.0, 277.18 };
    const auto sweepStart = length / 2;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / demoSampleRate;
        double left = 0.0, right = 0.0;

        if (i < sweepStart)
        {
            const auto envelope = std::exp (-2.5 * t);

            for (size_t k = 0; k < std::size (chord); ++k)
                for (int harmonic = 1; harmonic <= 4; ++harmonic)
                {
                    // Harmonic h gets 1 / (4h) of the envelope: 0.25, 0.125 and so on. Notes 0 and
                    // 2 lead on the left, 1 and 3 on the right, at half level opposite.
                    const auto v = envelope / (harmonic * 4.0) * std::sin (2.0 * juce::MathConstants<double>::pi * chord[k] * harmonic * t);
                    (k % 2 == 0 ? left : right) += v;
                    (k % 2 == 0 ? right : left) += 0.5 * v;
                }
        }
        else
        {
            const auto ts = (i - sweepStart) / demoSampleRate;
            const auto sweepLength = (length - sweepStart) / demoSampleRate;
            // The integral of a frequency rising evenly from 60 to 2000 Hz. The 0.5 comes from
            // integrating; without it the sweep would end at 3940 Hz.
            const auto phase = 2.0 * juce::MathConstants<double>::pi * (60.0 * ts + 0.5 * (2000.0 - 60.0) / sweepLength * ts * ts);
            left = right = 0.7 * std::sin (phase);
        }

        signal.setSample (0, i, (float) left);
        signal.setSample (1, i, (float) right);
    }

    return signal;
}
} // namespace

int writeDemo (const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    const auto signal = makeDemoSignal (options.demoSeconds);
    AudioOutput output (options.demoOutput);

    // The order matters: the chain stops at the first failure, so commit() is reached only after a
    // complete write.
    if (! output.open (demoSampleRate, 2, 24) || ! output.write (signal, signal.getNumSamples()) || ! output.commit())
    {
        err << "wavelith-render: " << output.getError() << '\n';
        return badOutput;
    }

    out << "Demo signal written to " << options.demoOutput.getFullPathName() << '\n';
    return success;
}
} // namespace wavelith::render
