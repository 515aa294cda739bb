// Every factory preset: it loads, stays finite, keeps pink noise at -18 dBFS as loud as it came
// in, keeps odd curves free of even harmonics, and removes DC when its curve makes some.

#include "polyrate/SpectrumMeasurement.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetApplication.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <set>

namespace
{
using namespace wavelith;
using wavelith::test::ProcessorUnderTest;
using wavelith::test::StereoSignal;

// Sends pink noise and a sine through a new processor for each render and measures level, mean and
// FFT bins of what comes out. Each preset is rendered three times: with the noise, with the tone,
// and with the tone while DC removal is switched off. Measurements start one second into the
// output, so the tone lasts one second plus exactly one FFT window; sample rate, FFT size and tone
// frequency must be changed together.
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;

// Takes the magnitude first, so a negative mean has a level too; the floor turns an exact zero
// into -6000 dB instead of minus infinity.
double decibels (double amplitude) { return 20.0 * std::log10 (std::max (std::abs (amplitude), 1.0e-300)); }

// Pink noise (white noise through a three-pole approximation of a -3 dB/octave slope), each
// channel from its own seed, scaled to exactly `rms` over its length.
StereoSignal pinkNoise (int length, double rms)
{
    StereoSignal signal;

    for (int c = 0; c < 2; ++c)
    {
        std::mt19937 generator (17u + (unsigned) c);
        std::uniform_real_distribution<double> white (-1.0, 1.0);
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, power = 0.0;
        auto& channel = signal.channels[c];
        channel.resize ((size_t) length);

        for (auto& sample : channel)
        {
            const auto w = white (generator);
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            sample = b0 + b1 + b2 + w * 0.1848;
            power += sample * sample;
        }

        // power / length is the mean square before scaling, so this sets the RMS over the whole
        // length; a part of it can be slightly off.
        const auto scale = rms / std::sqrt (power / length);

        for (auto& sample : channel)
            sample *= scale;
    }

    return signal;
}

StereoSignal sine (int length, double frequency, double amplitude)
{
    StereoSignal signal;

    for (auto& channel : signal.channels)
    {
        channel.resize ((size_t) length);

        for (int i = 0; i < length; ++i)
            channel[(size_t) i] = amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);
    }

    return signal;
}

StereoSignal render (const Preset& preset, const StereoSignal& input, bool forceDcOff = false)
{
    ProcessorUnderTest p;
    applyPreset (p.processor, preset);

    // Must follow applyPreset, which sets this property from the preset and would undo the
    // override.
    if (forceDcOff)
        p.processor.parameters.valueTreeState->state.setProperty ("removeDc", false, nullptr);

    p.prepare (sampleRate, blockLength);
    return p.process (input, blockLength);
}

double rms (const std::vector<double>& samples, size_t from)
{
    double power = 0.0;

    for (auto i = from; i < samples.size(); ++i)
        power += samples[i] * samples[i];

    // from must be below samples.size(): equal would divide zero by zero, and larger would wrap
    // the unsigned difference.
    return std::sqrt (power / (double) (samples.size() - from));
}

// Over whole cycles of the tone the sine and its harmonics sum to zero, so what remains is the DC,
// with its sign.
double mean (const std::vector<double>& samples, size_t from)
{
    double sum = 0.0;

    for (auto i = from; i < samples.size(); ++i)
        sum += samples[i];

    return sum / (double) (samples.size() - from);
}

// The sine sits exactly on a bin and the window holds whole cycles: no leakage, so every
// harmonic is one bin. 48 kHz / 750 Hz is even, so odd harmonics that alias land on odd ones.
constexpr int fftSize = 1 << 16;
// 1024 cycles in 65536 samples are 64 samples a cycle, or 750 Hz. Harmonic 33 at 24750 Hz folds to
// 23250 Hz, which is harmonic 31, still odd.
constexpr int fundamentalBin = 1024;
const double fundamental = sampleRate * fundamentalBin / fftSize;

double worstEvenHarmonicDb (const std::vector<double>& samples, size_t from)
{
    std::vector<std::complex<double>> spectrum ((size_t) fftSize);

    for (size_t i = 0; i < (size_t) fftSize; ++i)
        spectrum[i] = samples[from + i];

    polyrate::test::naturalOrderFft (spectrum);
    double worst = -1000.0;

    // Visits bins 2048, 4096 and so on up to 32768, leaving out bin 0, which the mean covers.
    // Below Nyquist, doubling and dividing by fftSize turns a bin into a peak amplitude, so the
    // result is relative to 1.0 and not to the fundamental.
    for (int bin = 2 * fundamentalBin; bin <= fftSize / 2; bin += 2 * fundamentalBin)
        worst = std::max (worst, decibels (2.0 * std::abs (spectrum[(size_t) bin]) / fftSize));

    return worst;
}

bool isFinite (const StereoSignal& s)
{
    for (const auto& channel : s.channels)
        for (auto v : channel)
            if (! std::isfinite (v))
                return false;

    return true;
}
} // namespace

TEST (FactoryPresets, ALibraryOfNamedPresetsInCategoriesStartingWithInit)
{
    const auto& all = FactoryPresets::getAll();
    EXPECT_GE (all.size(), 20u);
    EXPECT_EQ (FactoryPresets::getInit().name, "Init");

    std::set<juce::String> names, categories;

    for (const auto& preset : all)
    {
        EXPECT_TRUE (names.insert (preset.name.toLowerCase()).second) << "two presets called " << preset.name;
        EXPECT_FALSE (preset.category.isEmpty()) << preset.name;
        categories.insert (preset.category);
        // Compares addresses: the search ignores case and returns the element of the library
        // itself, not a copy.
        EXPECT_EQ (FactoryPresets::find (preset.name.toUpperCase()), &preset);
    }

    EXPECT_GE (categories.size(), 6u);
    EXPECT_EQ (FactoryPresets::find ("No Such Curve"), nullptr);

    // Init is the plug-in as it opens.
    WavelithAudioProcessor fresh;
    EXPECT_TRUE (matchesPreset (fresh, FactoryPresets::getInit()));
}

TEST (FactoryPresets, EachKeepsLoudnessStaysFiniteAndHasNoUnwantedHarmonicsOrDc)
{
    const auto noiseLength = (int) (3 * sampleRate);
    const auto settled = (size_t) sampleRate; // the DC filter and the smoothing have settled
    const auto noise = pinkNoise (noiseLength, std::pow (10.0, -18.0 / 20.0));
    const auto tone = sine ((int) sampleRate + fftSize, fundamental, 0.5);

    std::printf ("%-22s %9s %10s %10s %12s\n", "preset", "loudness", "DC (off)", "DC", "even harm.");

    for (const auto& preset : FactoryPresets::getAll())
    {
        const auto name = preset.name.toStdString();
        const auto noiseOut = render (preset, noise);
        ASSERT_TRUE (isFinite (noiseOut)) << name;

        double loudnessDb = 0.0;

        for (int c = 0; c < 2; ++c)
            loudnessDb += 0.5 * (decibels (rms (noiseOut.channels[c], settled)) - decibels (rms (noise.channels[c], settled)));

        const auto toneOut = render (preset, tone);
        // Checked before the spectrum is judged: std::max (worst, NaN) keeps worst, so a NaN
        // output would otherwise pass the even-harmonic limit.
        ASSERT_TRUE (isFinite (toneOut)) << name;
        const auto dcWithoutFilterDb = decibels (mean (render (preset, tone, true).channels[0], settled));
        const auto dcDb = decibels (mean (toneOut.channels[0], settled));

        // A preset that does not name the parameter counts as symmetric; only an explicit 0 lifts
        // the even-harmonic limit.
        const auto symmetric = preset.values.count ("Symmetry_ch0") == 0 || preset.values.at ("Symmetry_ch0") != 0.0f;
        const auto evenDb = worstEvenHarmonicDb (toneOut.channels[0], settled);

        std::printf ("%-22s %+8.2f dB %7.1f dB %7.1f dB %9.1f dB\n", name.c_str(), loudnessDb, dcWithoutFilterDb, dcDb, evenDb);

        EXPECT_NEAR (loudnessDb, 0.0, 1.5) << name;

        if (symmetric)
        {
            EXPECT_LT (evenDb, -120.0) << name;
        }

        // Decided from the render without the filter, since the filter would hide the DC it is
        // needed for. -40 dB is a mean of 0.01, and -80 dB is 0.0001.
        if (dcWithoutFilterDb > -40.0)
        {
            EXPECT_TRUE (preset.removeDc) << name << " puts DC into the output";
            EXPECT_LT (dcDb, -80.0) << name;
        }
    }
}
