// Golden renders: a few saved states, each rendered from one generated input and held against the
// output checked in beside it. They pin the sound of the whole audio path, so that a restructuring
// or an optimisation that changes a single sample is caught, at any block pattern.
//
// The states and references live in tests/golden/ and are remade by scripts/make-golden-states.sh
// (which runs this test with WAVELITH_UPDATE_GOLDEN=1). A commit that remakes them says why.

#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

using wavelith::test::makeSignal;
using wavelith::test::ProcessorUnderTest;
using wavelith::test::StereoSignal;

namespace
{
// Different kernels (SSE2, AVX2/FMA) may round differently; anything beyond that is a change.
constexpr double toleranceOfFullScale = 1.0e-12;
constexpr int renderLength = 8192;
constexpr int automationFrame = renderLength / 2;

struct GoldenCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> automation; // set between blocks at automationFrame
};

const GoldenCase goldenCases[] = {
    { "default", {} },
    { "minimum-phase-8x-15-knots-mid-side", { { "Y_k9_ch0", 0.1f }, { "Input-Gain_ch0", 3.0f } } },
    { "linear-phase-32x-mixed", { { "Wet_ch0", 90.0f } } },
    { "extreme-gains", {} },
    { "linear-phase-2x-gliding", { { "Y_k14_ch0", -0.5f }, { "X_k10_ch0", 0.8f }, { "Output-Gain_ch0", -6.0f }, { "Wet_ch0", 40.0f } } },
};

// Host-like block patterns: a fixed block, and lengths that change every call.
const std::vector<std::vector<int>> blockPatterns { { 512 }, { 1, 7, 333, 2048, 64, 1000 } };

juce::File goldenFolder() { return juce::File (WAVELITH_GOLDEN_DIR); }

StereoSignal render (const GoldenCase& goldenCase, const std::vector<int>& blockLengths)
{
    ProcessorUnderTest p;
    juce::MemoryBlock state;

    if (! goldenFolder().getChildFile (juce::String (goldenCase.name) + ".state").loadFileAsData (state))
        ADD_FAILURE() << "missing state " << goldenCase.name;

    p.processor.setStateInformation (state.getData(), (int) state.getSize());
    p.prepare (48000.0, 2048);

    const auto input = makeSignal (renderLength, 0.8);
    StereoSignal first, second;

    for (int c = 0; c < 2; ++c)
    {
        first.channels[c].assign (input.channels[c].begin(), input.channels[c].begin() + automationFrame);
        second.channels[c].assign (input.channels[c].begin() + automationFrame, input.channels[c].end());
    }

    auto output = p.process (first, blockLengths);

    for (const auto& [id, value] : goldenCase.automation)
        p.set (id, value);

    const auto rest = p.process (second, blockLengths);

    for (int c = 0; c < 2; ++c)
        output.channels[c].insert (output.channels[c].end(), rest.channels[c].begin(), rest.channels[c].end());

    return output;
}

// Channel 0's samples then channel 1's, little-endian doubles.
juce::File referenceFile (const GoldenCase& goldenCase)
{
    return goldenFolder().getChildFile (juce::String (goldenCase.name) + ".f64");
}

void writeReference (const GoldenCase& goldenCase, const StereoSignal& output)
{
    juce::MemoryOutputStream out;

    for (const auto& channel : output.channels)
        for (auto v : channel)
            out.writeDouble (v);

    ASSERT_TRUE (referenceFile (goldenCase).replaceWithData (out.getData(), out.getDataSize()));
}

StereoSignal readReference (const GoldenCase& goldenCase)
{
    juce::MemoryBlock data;
    StereoSignal reference;

    if (! referenceFile (goldenCase).loadFileAsData (data) || data.getSize() != (size_t) renderLength * 2 * sizeof (double))
        return reference;

    juce::MemoryInputStream in (data, false);

    for (auto& channel : reference.channels)
    {
        channel.resize ((size_t) renderLength);

        for (auto& v : channel)
            v = in.readDouble();
    }

    return reference;
}

bool updating() { return std::getenv ("WAVELITH_UPDATE_GOLDEN") != nullptr; }
} // namespace

TEST (GoldenRender, EveryStateSoundsAsItsReferenceAtEveryBlockPattern)
{
    for (const auto& goldenCase : goldenCases)
    {
        if (updating())
        {
            writeReference (goldenCase, render (goldenCase, blockPatterns.front()));
            continue;
        }

        const auto reference = readReference (goldenCase);
        ASSERT_EQ (reference.getLength(), renderLength) << "missing or malformed reference for " << goldenCase.name;

        double peak = 1.0;

        for (const auto& channel : reference.channels)
            for (auto v : channel)
                peak = std::max (peak, std::abs (v));

        for (const auto& pattern : blockPatterns)
        {
            const auto output = render (goldenCase, pattern);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < renderLength; ++i)
                {
                    const auto expected = reference.channels[c][(size_t) i];
                    const auto actual = output.channels[c][(size_t) i];
                    ASSERT_LE (std::abs (actual - expected), toleranceOfFullScale * peak)
                        << goldenCase.name << ": first difference at channel " << c << ", sample " << i
                        << " (blocks of " << pattern.front() << (pattern.size() > 1 ? " and others" : "") << "): "
                        << actual << " instead of " << expected;
                }
        }
    }
}

TEST (GoldenRender, ReferencesAreNotSilentOrNonFinite)
{
    for (const auto& goldenCase : goldenCases)
    {
        const auto reference = readReference (goldenCase);
        ASSERT_EQ (reference.getLength(), renderLength) << goldenCase.name;

        for (const auto& channel : reference.channels)
        {
            double peak = 0.0;

            for (auto v : channel)
            {
                ASSERT_TRUE (std::isfinite (v)) << goldenCase.name;
                peak = std::max (peak, std::abs (v));
            }

            EXPECT_GT (peak, 1.0e-3) << goldenCase.name;
        }
    }
}
