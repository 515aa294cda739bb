// The built VST3 bundle, loaded through the framework's VST3 hosting as a DAW loads it.

#include "HostedPlugin.h"
#include "support/ParameterTable.h"

#include <gtest/gtest.h>

using wavelith::hosting::getBuiltVst3Bundle;
using wavelith::hosting::loadVst3;

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (juce::PluginDescription* description = nullptr)
{
    juce::String error;
    auto plugin = loadVst3 (getBuiltVst3Bundle(), 48000.0, 512, error, description);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

std::vector<float> normalisedValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}
} // namespace

TEST (Vst3Bundle, FactoryReportsTheIdentity)
{
    const auto factory = wavelith::hosting::readVst3Factory (getBuiltVst3Bundle());
    ASSERT_TRUE (factory.loaded);

    EXPECT_EQ (factory.vendor, "quorvel");
    EXPECT_EQ (factory.url, WAVELITH_COMPANY_WEBSITE);
    EXPECT_EQ (factory.email, WAVELITH_COMPANY_EMAIL);
    EXPECT_EQ (factory.flags, 16) << "Unicode";

    ASSERT_EQ (factory.classes.size(), 2u);
    EXPECT_EQ (factory.classes[0].category, "Audio Module Class");
    EXPECT_EQ (factory.classes[1].category, "Component Controller Class");

    for (const auto& c : factory.classes)
    {
        EXPECT_EQ (c.name, "Wavelith 1.2");
        EXPECT_EQ (c.subCategories, "Fx");
        EXPECT_EQ (c.vendor, "quorvel");
        EXPECT_EQ (c.version, "1.2.0");
        EXPECT_TRUE (c.sdkVersion.startsWith ("VST 3.")) << c.sdkVersion;
        EXPECT_EQ (c.cardinality, 0x7fffffff);
        EXPECT_EQ (c.classFlags, 0u);
        // The class IDs carry the manufacturer and plug-in codes.
        EXPECT_TRUE (c.classID.endsWith ("5176726C57766C74")) << c.classID << " (\"QvrlWvlt\")";
    }
}

TEST (Vst3Bundle, HostSeesStereoBusesNoMidiAndNoLatency)
{
    juce::PluginDescription description;
    auto plugin = loadBuiltPlugin (&description);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (description.name, "Wavelith 1.2");
    EXPECT_EQ (description.manufacturerName, "quorvel");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.version, "1.2.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    plugin->releaseResources();
}

TEST (Vst3Bundle, ParametersAppearInOrderWithTheirDefaultsAndTheWrapperBypassLast)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto expected = wavelith::test::expectedParameterTable();
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), (int) expected.size() + 1);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        auto* parameter = parameters[(int) i];
        EXPECT_EQ (parameter->getName (100), row.id) << "host index " << i + 1;
        EXPECT_NEAR (parameter->getDefaultValue(), (row.defaultValue - row.minimum) / (row.maximum - row.minimum), 1.0e-6)
            << row.id;
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-6) << row.id;
    }

    EXPECT_EQ (parameters.getLast()->getName (100), "Bypass");
}

TEST (Vst3Bundle, StateSavedByOneInstanceRestoresInAnother)
{
    auto first = loadBuiltPlugin();
    auto second = loadBuiltPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto& parameters = first->getParameters();
    const int changed[] = { 0, 1, 2, 8, 11, 16 + 7 * 10 + 3 }; // Mid-Side, Smoothing-Time, Oversampling, Wet_ch0, Input-Gain_ch0, Y_k8_ch0

    for (int index : changed)
    {
        auto* parameter = parameters[index];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f); // legal for every kind
        parameter->endChangeGesture();
    }

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    second->setStateInformation (state.getData(), (int) state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const auto expected = normalisedValues (*first);
    const auto actual = normalisedValues (*second);
    ASSERT_EQ (expected.size(), actual.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6) << first->getParameters()[(int) i]->getName (100);

    // Whatever a host hands over, a malformed block changes nothing.
    const char garbage[] = "VC2!\x10\0\0\0<WAVELITH";
    second->setStateInformation (garbage, (int) sizeof (garbage));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (normalisedValues (*second), actual);
}
