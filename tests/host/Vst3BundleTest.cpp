// The built VST3 bundle, loaded through the framework's VST3 hosting as a DAW loads it.

#include "HostedPlugin.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/ParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace wavelith;

using wavelith::hosting::getBuiltVst3Bundle;
using wavelith::hosting::loadVst3;

namespace
{
// A failed load is recorded as a non-fatal failure with the loader's error text, and the null
// pointer is still returned. Callers therefore need their own ASSERT_NE before they use the
// instance.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (juce::PluginDescription* description = nullptr)
{
    juce::String error;
    auto plugin = loadVst3 (getBuiltVst3Bundle(), 48000.0, 512, error, description);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Takes a snapshot in host index order, so equal indices in two snapshots of the same plug-in mean
// the same parameter. For a hosted instance the wrapper's bypass is the last entry; a processor
// made in process has no such entry.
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

    // Fatal, because the next two lines index both classes.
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

    // The bus counts are fatal checks, because bus 0 of each direction is dereferenced below
    // without a null check.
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
    // One more than the table, for the bypass parameter the wrapper adds at the end.
    ASSERT_EQ (parameters.size(), (int) expected.size() + 1);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        auto* parameter = parameters[(int) i];
        // The 100 is the maximum name length asked for, long enough that no ID in the table is cut
        // short.
        EXPECT_EQ (parameter->getName (100), row.id) << "host index " << i + 1;
        // The host sees defaults normalised to 0..1, mapped linearly over the range: a default of
        // 0 in a range of -2 to 2 has to read (0 + 2) / 4 = 0.5.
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
    // The last index is 16 + 70 + 3 = 89: the knots start at index 16 with ten parameters each,
    // seven whole knots come before knot 8, and Y_ch0 is the fourth parameter within its knot.
    // These numbers have to follow the parameter order.
    const int changed[] = { 0, 1, 2, 8, 11, 16 + 7 * 10 + 3 }; // Mid-Side, Smoothing-Time, Oversampling, Wet_ch0, Input-Gain_ch0, Y_k8_ch0

    for (int index : changed)
    {
        auto* parameter = parameters[index];
        parameter->beginChangeGesture();
        // Goes to whichever end is farther from the default, so each chosen parameter moves by at
        // least half its range: a default of 1.0 goes to 0.0, one of exactly 0.5 goes to 1.0. A
        // restore that did nothing would then show up in the comparison.
        parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f); // legal for every kind
        parameter->endChangeGesture();
    }

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    second->setStateInformation (state.getData(), (int) state.getSize());
    // Runs the message loop for 50 ms, so that updates the restore leaves to the message thread
    // have arrived before the values are read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const auto expected = normalisedValues (*first);
    const auto actual = normalisedValues (*second);
    ASSERT_EQ (expected.size(), actual.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6) << first->getParameters()[(int) i]->getName (100);

    // Whatever a host hands over, a malformed block changes nothing.
    const char garbage[] = "VC2!\x10\0\0\0<WAVELITH";
    // The length field announces 16 bytes, but only nine characters and the literal's own
    // terminating zero follow, which sizeof counts too. The text is also an unclosed tag.
    second->setStateInformation (garbage, (int) sizeof (garbage));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Compared without a tolerance against the snapshot taken just before: nothing may move at
    // all, not even by a rounding.
    EXPECT_EQ (normalisedValues (*second), actual);
}

TEST (Vst3Bundle, EveryParameterRestoresWhatTheHostReadBeforeTheSaveInAnyOrder)
{
    // As a validator in random order: automation leaves every parameter at 0.48, between the
    // steps of the switches; the state is saved and restored once (a VST3 host then reads every
    // value back from the plug-in). Then, one parameter after another, in random order: read,
    // change, restore, and the host must read what it read before.
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    // A copy of the array, so removing the bypass leaves the plug-in's own list as it is.
    auto parameters = plugin->getParameters();
    parameters.removeLast(); // the wrapper's bypass
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    plugin->prepareToPlay (48000.0, 512);

    for (auto* parameter : parameters)
        parameter->setValue (0.48f);

    // A VST3 processor receives parameter changes along with a processed block, so one block has
    // to run before the state is taken. A new AudioBuffer holds undefined samples, hence the
    // clear.
    block.clear();
    plugin->processBlock (block, midi);
    plugin->releaseResources();

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // Hands back the same saved block on each call, then lets the message loop run briefly so the
    // values have settled when the caller reads them.
    const auto restore = [&]
    {
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    };
    // Makes the first read in the loop below a value that came back from a restore, not the raw
    // 0.48 set above.
    restore();

    std::vector<int> order ((size_t) parameters.size());
    std::iota (order.begin(), order.end(), 0);
    // The fixed seed keeps the order the same from run to run, so a failure can be repeated.
    std::shuffle (order.begin(), order.end(), std::mt19937 (0x507528f));

    for (const auto index : order)
    {
        auto* parameter = parameters[index];
        const auto read = parameter->getValue();
        // No block is processed between this change and the restore, so the old value has to come
        // back even though the change never went through processing. A read of 0.0 becomes 0.9 and
        // a read of 1.0 becomes 0.1.
        parameter->setValue (read < 0.5f ? 0.9f : 0.1f); // across a switch's step
        restore();
        EXPECT_NEAR (parameter->getValue(), read, 1.0e-6) << parameter->getName (100);
    }
}

//==============================================================================
namespace
{
// The IComponent chunk of what a host keeps for the instance starts with the plug-in's own
// saved block (magic, length, text, zero); the framework's private data follows it.
struct HostState
{
    // Unpacks the host's state in two layers: binary to XML, then the base64 text of the
    // IComponent element to raw bytes. If the XML or the element is absent, component stays null
    // and chunk empty, so check component before changing anything.
    explicit HostState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

        if (xml != nullptr && (component = xml->getChildByName ("IComponent")) != nullptr)
            chunk.fromBase64Encoding (component->getAllSubText());
    }

    // Four bytes of magic, four of little-endian length, the text and one zero: a length field of
    // 100 gives 109. A chunk too short to hold text after the header counts as having no block.
    size_t pluginBlockSize() const
    {
        return chunk.getSize() > 8 ? 9 + (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (chunk.getData()) + 4) : 0;
    }

    // The length field is only a claim, so the copy is limited to the bytes the chunk really has.
    juce::MemoryBlock getPluginBlock() const { return { chunk.getData(), juce::jmin (pluginBlockSize(), chunk.getSize()) }; }

    // Swaps the plug-in's block and keeps the framework's data behind it. Needs a non-null
    // component and a chunk at least as long as its declared block, because the length of the tail
    // is an unsigned difference.
    void setPluginBlock (const juce::MemoryBlock& block)
    {
        juce::MemoryBlock replaced (block);
        // The tail is located by the old block's length field, so it has to be copied before chunk
        // is replaced.
        replaced.append (static_cast<const char*> (chunk.getData()) + pluginBlockSize(), chunk.getSize() - pluginBlockSize());
        chunk = replaced;
        // Without this the new base64 text would be added after the old one.
        component->deleteAllTextElements();
        component->addTextElement (chunk.toBase64Encoding());
    }

    void restoreInto (juce::AudioPluginInstance& plugin) const
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        plugin.setStateInformation (block.getData(), (int) block.getSize());
    }

    std::unique_ptr<juce::XmlElement> xml;
    // Points into the tree owned by xml and is valid only as long as that is.
    juce::XmlElement* component = nullptr;
    juce::MemoryBlock chunk;
};
} // namespace

TEST (Vst3Bundle, BothABSetsCrossTheHostsStateAndBack)
{
    // A session with set B active, made in process, handed to the bundle as a host would.
    WavelithAudioProcessor session;
    const auto set = [&] (const juce::String& id, float normalised)
    {
        auto* parameter = session.parameters.valueTreeState->getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    };

    set ("Y_k8_ch0", 0.8f);
    set ("Wet_ch1", 0.25f);
    // The two edits above come before the switch and the next one after it, so the sets differ and
    // a mix-up between them would be noticed.
    session.abComparison.switchTo (ABComparison::Slot::b);
    set ("Input-Gain_ch0", 0.3f);
    juce::MemoryBlock saved;
    session.getStateInformation (saved);

    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    HostState hostState (*plugin);
    ASSERT_NE (hostState.component, nullptr);
    // More than 9 means the block holds some text, beyond its header and closing zero.
    ASSERT_GT (hostState.pluginBlockSize(), 9u);
    hostState.setPluginBlock (saved);
    hostState.restoreInto (*plugin);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    auto expected = normalisedValues (session);
    auto hosted = normalisedValues (*plugin);
    hosted.resize (expected.size()); // without the wrapper's bypass
    EXPECT_EQ (hosted, expected) << "the host sees set B";

    // What the host saves again holds both sets.
    WavelithAudioProcessor reopened;
    // The temporary HostState reads the plug-in's state afresh, and getPluginBlock returns its own
    // copy of the bytes, which outlives it. The block goes straight into an in-process processor,
    // without the host's XML around it.
    const auto block = HostState (*plugin).getPluginBlock();
    reopened.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (reopened.abComparison.getActiveSlot(), ABComparison::Slot::b);
    EXPECT_EQ (reopened.abComparison.getValues (ABComparison::Slot::a), session.abComparison.getValues (ABComparison::Slot::a));
    EXPECT_EQ (reopened.abComparison.getValues (ABComparison::Slot::b), session.abComparison.getValues (ABComparison::Slot::b));
}
