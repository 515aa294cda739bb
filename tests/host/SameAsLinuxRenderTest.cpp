// The Windows VST3, hosted through the framework as a DAW hosts it, renders each case of
// render-cases.txt exactly as the Linux renderer rendered it. The windows stage of scripts/test.sh
// makes the Linux renders and names their folder in WAVELITH_LINUX_RENDERS (the cases' input is
// input.wav there, each case's output <name>.wav); WAVELITH_TEST_VST3 may name another bundle
// than the built one (the installed one). Without the folder the test is skipped.

#include "HostedPlugin.h"
#include "processor/WavelithAudioProcessor.h"
#include "render/ParameterText.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace wavelith;

namespace
{
// The renderer's block length (its default).
constexpr int blockLength = 512;

struct RenderCase
{
    juce::String name;
    std::vector<std::pair<juce::String, juce::String>> settings;
};

std::vector<RenderCase> readCases()
{
    std::vector<RenderCase> cases;

    for (const auto& line : juce::StringArray::fromLines (juce::File (WAVELITH_RENDER_CASES).loadFileAsString()))
    {
        const auto words = juce::StringArray::fromTokens (line, " ", {});

        if (words.isEmpty() || words[0].startsWith ("#"))
            continue;

        RenderCase c { words[0], {} };

        for (int i = 1; i < words.size(); ++i)
            c.settings.emplace_back (words[i].upToFirstOccurrenceOf ("=", false, false),
                                     words[i].fromFirstOccurrenceOf ("=", false, false));

        cases.push_back (c);
    }

    return cases;
}

juce::AudioBuffer<float> readAudio (const juce::File& file, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> buffer;

    if (reader != nullptr)
    {
        sampleRate = reader->sampleRate;
        buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    }

    return buffer;
}

void processSilence (juce::AudioPluginInstance& plugin, int length)
{
    juce::AudioBuffer<double> silence (2, blockLength);
    juce::MidiBuffer midi;

    for (int done = 0; done < length; done += blockLength)
    {
        silence.clear();
        plugin.processBlock (silence, midi);
    }
}

/** What the renderer does with `--keep-latency`: the linear-phase converters first hear their
    delay's worth of silence, then the file in blocks, in double precision.
*/
juce::AudioBuffer<float> renderLikeTheRenderer (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input)
{
    processSilence (plugin, plugin.getLatencySamples());

    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<double> block (2, blockLength);
    juce::MidiBuffer midi;

    for (int position = 0; position < input.getNumSamples(); position += blockLength)
    {
        const auto n = std::min (blockLength, input.getNumSamples() - position);
        block.setSize (2, n, false, false, true);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, (double) input.getSample (std::min (c, input.getNumChannels() - 1), position + i));

        plugin.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                output.setSample (c, position + i, (float) block.getSample (c, i));
    }

    return output;
}
} // namespace

TEST (SameAsLinuxRender, TheHostedBundleRendersEveryCaseAsTheLinuxRenderer)
{
    const auto renders = juce::SystemStats::getEnvironmentVariable ("WAVELITH_LINUX_RENDERS", {});

    if (renders.isEmpty())
        GTEST_SKIP() << "WAVELITH_LINUX_RENDERS is not set (the windows stage of scripts/test.sh sets it)";

    const auto bundlePath = juce::SystemStats::getEnvironmentVariable ("WAVELITH_TEST_VST3", {});
    const auto bundle = bundlePath.isNotEmpty() ? juce::File (bundlePath) : hosting::getBuiltVst3Bundle();

    double sampleRate = 0.0;
    const auto input = readAudio (juce::File (renders).getChildFile ("input.wav"), sampleRate);
    ASSERT_GT (input.getNumSamples(), 0) << "no input.wav in " << renders;

    const auto cases = readCases();
    ASSERT_FALSE (cases.empty());

    for (const auto& renderCase : cases)
    {
        double expectedRate = 0.0;
        const auto expected = readAudio (juce::File (renders).getChildFile (renderCase.name + ".wav"), expectedRate);
        ASSERT_EQ (expected.getNumSamples(), input.getNumSamples()) << renderCase.name;

        // The settings as the renderer reads them, through the processor's own parameters.
        WavelithAudioProcessor settings;

        for (const auto& [id, text] : renderCase.settings)
        {
            auto* parameter = settings.parameters.valueTreeState->getParameter (id);
            ASSERT_NE (parameter, nullptr) << renderCase.name << ": " << id;
            juce::String error;
            const auto value = render::parseParameterText (*parameter, text, error);
            ASSERT_TRUE (value.has_value()) << renderCase.name << ": " << error;
            parameter->setValueNotifyingHost (*value);
        }

        juce::String error;
        auto hosted = hosting::loadVst3 (bundle, sampleRate, blockLength, error);
        ASSERT_NE (hosted, nullptr) << error;
        ASSERT_TRUE (hosted->supportsDoublePrecisionProcessing());
        hosted->setProcessingPrecision (juce::AudioProcessor::doublePrecision);
        hosted->prepareToPlay (sampleRate, blockLength);

        // Automated as a host plays automation back; a few blocks bring the values in, and
        // preparing again starts every smoothed value at its target, as the renderer's does.
        // In the same order; the hosted list ends with the wrapper's "Bypass".
        const auto& ours = settings.getParameters();
        ASSERT_EQ (hosted->getParameters().size(), ours.size() + 1);

        for (int i = 0; i < ours.size(); ++i)
            hosted->getParameters()[i]->setValue (ours[i]->getValue());

        for (int i = 0; i < 5; ++i)
        {
            processSilence (*hosted, blockLength);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        hosted->releaseResources();
        hosted->prepareToPlay (sampleRate, blockLength);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        const auto actual = renderLikeTheRenderer (*hosted, input);
        hosted->releaseResources();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i))
                    << renderCase.name << ": channel " << c << ", sample " << i;
    }
}
