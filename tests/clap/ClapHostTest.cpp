// The built CLAP, loaded and driven by a CLAP host of our own as a DAW drives it: what it says
// of itself, its parameters, its latency against an impulse, its state, and its sound against
// the built VST3's.

#include "HostedPlugin.h"
#include "clap/TestClapHost.h"
#include "support/AllocationCounter.h"
#include "processor/StateProperties.h"
#include "processor/WavelithAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace wavelith;
using wavelith::test::ClapParameterChange;
using wavelith::test::TestClapHost;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockLength = 256;

/** The built module, or the one WAVELITH_TEST_CLAP names (the installed one). */
juce::File getBuiltClap()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("WAVELITH_TEST_CLAP", WAVELITH_CLAP_FILE));
}

std::unique_ptr<TestClapHost> load (bool timerSupport)
{
    auto host = std::make_unique<TestClapHost> (getBuiltClap(), TestClapHost::Options { timerSupport });
    EXPECT_TRUE (host->isLoaded()) << host->getError();
    return host;
}

const clap_plugin_params& paramsOf (const TestClapHost& host)
{
    return *static_cast<const clap_plugin_params*> (host.getExtension (CLAP_EXT_PARAMS));
}

/** Every parameter's info, in the plug-in's order. */
std::vector<clap_param_info> getParameterInfos (const TestClapHost& host)
{
    const auto& params = paramsOf (host);
    std::vector<clap_param_info> infos (params.count (host.getPlugin()));

    for (uint32_t i = 0; i < infos.size(); ++i)
        EXPECT_TRUE (params.get_info (host.getPlugin(), i, &infos[i]));

    return infos;
}

clap_id idOf (const TestClapHost& host, const char* name)
{
    for (const auto& info : getParameterInfos (host))
        if (std::strcmp (info.name, name) == 0)
            return info.id;

    ADD_FAILURE() << "no parameter " << name;
    return CLAP_INVALID_ID;
}

juce::String textOf (const TestClapHost& host, clap_id id, double value)
{
    char text[256] {};
    EXPECT_TRUE (paramsOf (host).value_to_text (host.getPlugin(), id, value, text, sizeof (text)));
    return text;
}

/** A run of the oversampling settings in one instance, as the table has them. */
struct OversamplingCase
{
    const char* name;
    double order; // the choice index
    bool linearPhase;
};

const OversamplingCase oversamplingCases[] = {
    { "1x", 0, false },
    { "8x minimum phase", 3, false },
    { "8x linear phase", 3, true },
    { "32x linear phase", 5, true },
};

/** Where an impulse comes out of the active plug-in, relative to where it went in: the peak of
    the response of a linear-phase (symmetric) filter, the first sample of a minimum-phase
    (causal) one, whose peak comes a few samples later (its group delay, which is not latency:
    at 8x the response starts at the impulse, tiny, and peaks 7 samples after it).
*/
int measureImpulseDelay (TestClapHost& host, bool linearPhase)
{
    constexpr int position = 4096;
    juce::AudioBuffer<float> audio (2, 4 * position);
    audio.clear();
    audio.setSample (0, position, 0.25f);
    audio.setSample (1, position, 0.25f);
    host.process (audio);

    int peak = 0;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (0, i)) > std::abs (audio.getSample (0, peak)))
            peak = i;

    if (linearPhase)
        return peak - position;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (audio.getSample (0, i) != 0.0f)
            return i - position;

    return -position;
}

juce::AudioBuffer<float> makeInput (int length)
{
    juce::AudioBuffer<float> input (2, length);
    juce::Random random (11);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            input.setSample (c, i, 0.6f * std::sin (0.013f * (float) (c + 2) * (float) i) + 0.1f * (random.nextFloat() - 0.5f));

    return input;
}

/** The processor's own state inside a VST3 component state: the framework's VST3 wrapper
    appends data of its own after it.
*/
juce::MemoryBlock getVst3ProcessorState (juce::AudioPluginInstance& vst3)
{
    juce::MemoryBlock hostState;
    vst3.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());

    // The envelope: "VC2!", the length of the XML text, the text and a zero byte.
    if (component.getSize() < 8)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
    return juce::MemoryBlock (component.getData(), std::min (component.getSize(), length + 9));
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::String error;
    auto vst3 = wavelith::hosting::loadVst3 (wavelith::hosting::getBuiltVst3Bundle(), sampleRate, (int) blockLength, error);
    EXPECT_NE (vst3, nullptr) << error;
    return vst3;
}

/** Runs the message loop until the VST3 reports a latency (its oversampling is rebuilt on its
    message thread), for at most a few seconds on a loaded machine.
*/
void waitForVst3Latency (juce::AudioPluginInstance& vst3)
{
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    do
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    while (vst3.getLatencySamples() == 0 && juce::Time::getMillisecondCounter() < end);
}

/** Sets a hosted VST3 parameter by name to a normalised value, as automation does. */
void setVst3 (juce::AudioPluginInstance& vst3, const juce::String& name, float normalised)
{
    for (auto* parameter : vst3.getParameters())
    {
        if (parameter->getName (100) == name)
        {
            parameter->setValueNotifyingHost (normalised);
            return;
        }
    }

    ADD_FAILURE() << "no VST3 parameter " << name;
}

/** A setting worth hearing: the oversampling with latency (so the dry path is delayed too),
    gains, a wet share, mid/side and a moved knot; normalised values, all ranges being linear.
*/
const std::pair<const char*, float> vst3Setting[] = {
    { "Oversampling", 0.6f },               // 8x
    { "Linear-Phase-Oversampling", 1.0f },
    { "Input-Gain_ch0", (9.0f + 48.0f) / 96.0f },
    { "Wet_ch0", 0.8f },
    { "Mid-Side", 1.0f },
    { "Y_k12_ch0", (0.65f + 2.0f) / 4.0f },
    { "Tangent_k12_ch0", (0.1f + 20.0f) / 40.0f },
};
} // namespace

//==============================================================================
TEST (ClapHost, DescribesAStereoEffectWithoutNotePorts)
{
    auto host = load (true);
    ASSERT_TRUE (host->isLoaded());

    const auto& descriptor = *host->getDescriptor();
    EXPECT_STREQ (descriptor.id, "audio.quorvel.wavelith");
    EXPECT_STREQ (descriptor.name, JucePlugin_Name);
    EXPECT_STREQ (descriptor.vendor, "quorvel");
    EXPECT_STREQ (descriptor.version, JucePlugin_VersionString);

    juce::StringArray features;

    for (auto* feature = descriptor.features; *feature != nullptr; ++feature)
        features.add (*feature);

    EXPECT_EQ (features, juce::StringArray ({ "audio-effect", "distortion", "stereo" }));

    const auto& ports = *static_cast<const clap_plugin_audio_ports*> (host->getExtension (CLAP_EXT_AUDIO_PORTS));

    for (const auto isInput : { true, false })
    {
        ASSERT_EQ (ports.count (host->getPlugin(), isInput), 1u) << (isInput ? "inputs" : "outputs");
        clap_audio_port_info info {};
        ASSERT_TRUE (ports.get (host->getPlugin(), 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
    }

    if (const auto* notePorts = static_cast<const clap_plugin_note_ports*> (host->getExtension (CLAP_EXT_NOTE_PORTS)))
    {
        EXPECT_EQ (notePorts->count (host->getPlugin(), true), 0u);
        EXPECT_EQ (notePorts->count (host->getPlugin(), false), 0u);
    }

    EXPECT_TRUE (host->violations.isEmpty()) << host->violations.joinIntoString ("\n");
}

TEST (ClapHost, LoadsInClapHostsOrderAndRegistersItsTimerOnlyAfterInit)
{
    auto host = load (true);
    ASSERT_TRUE (host->isLoaded());

    // init() is over and the host has looked up the extensions: nothing was refused.
    EXPECT_TRUE (host->violations.isEmpty()) << host->violations.joinIntoString ("\n");
    EXPECT_TRUE (host->timers.empty());

   #if JUCE_LINUX
    // The timer the wrapper asked for in init() comes with the first main-thread callback.
    EXPECT_GE (host->runMainThread(), 1);
    ASSERT_EQ (host->timers.size(), 1u);
    EXPECT_EQ (host->timers.begin()->second, 20u);
   #else
    // Elsewhere the wrapper asks for none: the host's message loop runs the framework's messages.
    host->runMainThread();
    EXPECT_TRUE (host->timers.empty());
   #endif
    EXPECT_TRUE (host->violations.isEmpty()) << host->violations.joinIntoString ("\n");
}

TEST (ClapHost, ParameterIdsFlagsAndTextsArePinned)
{
    auto host = load (false);
    ASSERT_TRUE (host->isLoaded());
    const auto infos = getParameterInfos (*host);
    ASSERT_EQ (infos.size(), 166u);

    constexpr auto automatable = CLAP_PARAM_IS_AUTOMATABLE;
    constexpr auto switchFlags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED;
    constexpr auto choiceFlags = switchFlags | CLAP_PARAM_IS_ENUM;

    // Saved automation refers to these IDs: they must never change.
    struct Pinned
    {
        const char* name;
        clap_id id;
        uint32_t flags;
        double max;
    };

    const Pinned pinned[] = {
        { "Mid-Side", 2658065916u, switchFlags, 1 },
        { "Smoothing-Time", 2745475526u, automatable, 1 },
        { "Oversampling", 3731901659u, choiceFlags, 5 },
        { "Linear-Phase-Oversampling", 2456698773u, switchFlags, 1 },
        { "Symmetry_is_linked", 2808209707u, switchFlags, 1 },
        { "Symmetry_ch0", 3231799432u, switchFlags, 1 },
        { "Symmetry_ch1", 3231799433u, switchFlags, 1 },
        { "Wet_is_linked", 275693845u, switchFlags, 1 },
        { "Wet_ch0", 2905010162u, automatable, 1 },
        { "Wet_ch1", 2905010163u, automatable, 1 },
        { "Input-Gain_is_linked", 4076211889u, switchFlags, 1 },
        { "Input-Gain_ch0", 2754585230u, automatable, 1 },
        { "Input-Gain_ch1", 2754585231u, automatable, 1 },
        { "Output-Gain_is_linked", 2012804186u, switchFlags, 1 },
        { "Output-Gain_ch0", 3356900087u, automatable, 1 },
        { "Output-Gain_ch1", 3356900088u, automatable, 1 },
        { "enabled_k1", 1893700324u, switchFlags, 1 },
        { "linked_k1", 2675730700u, switchFlags, 1 },
        { "X_k1_ch0", 273490841u, automatable, 1 },
        { "Y_k1_ch0", 2016301176u, automatable, 1 },
        { "Tangent_k1_ch0", 907278636u, automatable, 1 },
        { "Smoothness_k1_ch0", 1175404076u, automatable, 1 },
        { "X_k1_ch1", 273490842u, automatable, 1 },
        { "Y_k1_ch1", 2016301177u, automatable, 1 },
        { "Tangent_k1_ch1", 907278637u, automatable, 1 },
        { "Smoothness_k1_ch1", 1175404077u, automatable, 1 },
        { "Smoothness_k15_ch1", 2038877922u, automatable, 1 },
    };

    for (const auto& expected : pinned)
    {
        SCOPED_TRACE (expected.name);
        const auto found = std::find_if (infos.begin(), infos.end(),
                                         [&] (const clap_param_info& info) { return std::strcmp (info.name, expected.name) == 0; });
        ASSERT_NE (found, infos.end());
        EXPECT_EQ (found->id, expected.id);
        EXPECT_EQ (found->flags, expected.flags);
        EXPECT_EQ (found->min_value, 0.0);
        EXPECT_EQ (found->max_value, expected.max);
    }

    // Every parameter is automatable; the switches of every knot are stepped too (two a knot).
    std::set<clap_id> ids;
    int stepped = 0;

    for (const auto& info : infos)
    {
        ids.insert (info.id);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << info.name;
        stepped += (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? 1 : 0;
    }

    EXPECT_EQ (ids.size(), infos.size());
    EXPECT_EQ (stepped, 9 + 2 * 15);

    // Steps by their names, both ways.
    const auto oversampling = idOf (*host, "Oversampling");
    const auto linearPhase = idOf (*host, "Linear-Phase-Oversampling");
    const auto midSide = idOf (*host, "Mid-Side");
    const juce::StringArray factors { "1x", "2x", "4x", "8x", "16x", "32x" };

    for (int i = 0; i < factors.size(); ++i)
        EXPECT_EQ (textOf (*host, oversampling, i), factors[i]);

    for (const auto id : { linearPhase, midSide })
    {
        EXPECT_EQ (textOf (*host, id, 0.0), "Off");
        EXPECT_EQ (textOf (*host, id, 1.0), "On");
    }

    double value = -1.0;
    EXPECT_TRUE (paramsOf (*host).text_to_value (host->getPlugin(), oversampling, "16x", &value));
    EXPECT_EQ (value, 4.0);
    EXPECT_TRUE (paramsOf (*host).text_to_value (host->getPlugin(), linearPhase, "On", &value));
    EXPECT_EQ (value, 1.0);

    // The amounts read as the VST3 shows them.
    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);

    for (const auto& info : infos)
    {
        if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
            continue;

        for (const auto* parameter : vst3->getParameters())
        {
            if (parameter->getName (100) != info.name)
                continue;

            for (const auto normalised : { 0.0f, 0.37f, 1.0f })
                EXPECT_EQ (textOf (*host, info.id, normalised), parameter->getText (normalised, 100)) << info.name;
        }
    }
}

TEST (ClapHost, ReportsTheLatencyAnImpulseMeasuresAndAsksForARestartWhenItChanges)
{
    for (const auto timerSupport : { false, true })
    {
        SCOPED_TRACE (timerSupport ? "host with timer support" : "host without timer support");
        auto host = load (timerSupport);
        ASSERT_TRUE (host->isLoaded());
        ASSERT_TRUE (host->activate (sampleRate, blockLength));
        host->runMainThread();
        EXPECT_EQ (host->getLatency(), 0);

        const auto order = idOf (*host, "Oversampling");
        const auto linearPhase = idOf (*host, "Linear-Phase-Oversampling");

        for (const auto& setting : oversamplingCases)
        {
            SCOPED_TRACE (setting.name);
            const auto latencyBefore = host->getLatency();
            const auto changesBefore = host->latencyChanges.load();

            // The host automates both parameters in a block; the plug-in asks for a restart,
            // and reports the new latency while the host activates it again.
            juce::AudioBuffer<float> silence (2, (int) blockLength);
            silence.clear();
            host->process (silence, { { order, setting.order }, { linearPhase, setting.linearPhase ? 1.0 : 0.0 } });
            host->runMainThread();
            const auto restarted = host->restartIfRequested();
            host->runMainThread();

            const auto latency = host->getLatency();
            EXPECT_EQ (latency, measureImpulseDelay (*host, setting.linearPhase));
            EXPECT_EQ (latency > 0, setting.linearPhase);
            EXPECT_EQ (restarted, latency != latencyBefore);
            EXPECT_EQ (host->latencyChanges.load() > changesBefore, latency != latencyBefore);
        }

        EXPECT_TRUE (host->violations.isEmpty()) << host->violations.joinIntoString ("\n");
    }
}

TEST (ClapHost, ReportsTheLatencyOfSettingsFlushedBeforeActivation)
{
    // A host restoring a project sets the parameters first, on the main thread, then activates.
    auto host = load (false);
    ASSERT_TRUE (host->isLoaded());
    host->flush ({ { idOf (*host, "Oversampling"), 5.0 }, { idOf (*host, "Linear-Phase-Oversampling"), 1.0 } });
    host->runMainThread();
    ASSERT_TRUE (host->activate (sampleRate, blockLength));

    EXPECT_GT (host->getLatency(), 0);
    EXPECT_EQ (host->getLatency(), measureImpulseDelay (*host, true));
    EXPECT_TRUE (host->violations.isEmpty()) << host->violations.joinIntoString ("\n");
}

TEST (ClapHost, StateRoundTripIsBitExactAndAVst3StateLoadsTheSame)
{
    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);

    for (const auto& [name, value] : vst3Setting)
        setVst3 (*vst3, name, value);

    waitForVst3Latency (*vst3);
    const auto vst3State = getVst3ProcessorState (*vst3);
    ASSERT_GT (vst3State.getSize(), 9u);

    auto first = load (false);
    ASSERT_TRUE (first->isLoaded());
    ASSERT_TRUE (first->loadState (vst3State));
    first->runMainThread();
    const auto saved = first->saveState();
    EXPECT_EQ (saved, vst3State);

    auto second = load (false);
    ASSERT_TRUE (second->isLoaded());
    ASSERT_TRUE (second->loadState (saved));
    second->runMainThread();
    EXPECT_EQ (second->saveState(), saved);

    for (const auto& info : getParameterInfos (*first))
    {
        double a = -1.0, b = -2.0;
        EXPECT_TRUE (paramsOf (*first).get_value (first->getPlugin(), info.id, &a));
        EXPECT_TRUE (paramsOf (*second).get_value (second->getPlugin(), info.id, &b));
        EXPECT_EQ (a, b) << info.name;
    }

    // What the state holds beside the parameters: both A/B sets, the preset name, "Remove DC".
    WavelithAudioProcessor inProcess;
    inProcess.abComparison.switchTo (ABComparison::Slot::b);
    inProcess.parameters.valueTreeState->getParameter ("Wet_ch0")->setValueNotifyingHost (0.25f);
    inProcess.parameters.valueTreeState->state.setProperty (stateProperties::presetName, "Bright Fold", nullptr);
    inProcess.parameters.valueTreeState->state.setProperty (stateProperties::removeDc, 1, nullptr);
    juce::MemoryBlock rich;
    inProcess.getStateInformation (rich);
    ASSERT_TRUE (second->loadState (rich));
    second->runMainThread();
    EXPECT_EQ (second->saveState(), rich);

    // The restored oversampling is what the instance runs and reports.
    ASSERT_TRUE (second->loadState (saved));
    second->runMainThread();
    ASSERT_TRUE (second->activate (sampleRate, blockLength));
    EXPECT_EQ (second->getLatency(), vst3->getLatencySamples());
    EXPECT_GT (second->getLatency(), 0);
}

TEST (ClapHost, SoundsLikeTheVst3WithTheSameSettings)
{
    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);
    vst3->prepareToPlay (sampleRate, (int) blockLength);

    for (const auto& [name, value] : vst3Setting)
        setVst3 (*vst3, name, value);

    waitForVst3Latency (*vst3);

    auto clap = load (false);
    ASSERT_TRUE (clap->isLoaded());
    ASSERT_TRUE (clap->loadState (getVst3ProcessorState (*vst3)));
    clap->runMainThread();

    // Both start from a fresh prepare, every smoothed value at its target.
    vst3->releaseResources();
    vst3->prepareToPlay (sampleRate, (int) blockLength);
    waitForVst3Latency (*vst3);
    ASSERT_TRUE (clap->activate (sampleRate, blockLength));
    ASSERT_EQ (clap->getLatency(), vst3->getLatencySamples());

    const auto input = makeInput (16 * (int) blockLength);
    auto fromVst3 = input;
    auto fromClap = input;
    juce::MidiBuffer midi;

    for (int position = 0; position < input.getNumSamples(); position += (int) blockLength)
    {
        juce::AudioBuffer<float> block (fromVst3.getArrayOfWritePointers(), 2, position, (int) blockLength);
        vst3->processBlock (block, midi);
    }

    clap->process (fromClap);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (fromClap.getSample (c, i), fromVst3.getSample (c, i)) << "channel " << c << ", sample " << i;

    EXPECT_TRUE (clap->violations.isEmpty()) << clap->violations.joinIntoString ("\n");
}

#if JUCE_LINUX
TEST (ClapHost, EmbedsItsEditorInAnX11WindowAndResizesWithIt)
{
    auto host = load (true);
    ASSERT_TRUE (host->isLoaded());
    const auto& gui = *static_cast<const clap_plugin_gui*> (host->getExtension (CLAP_EXT_GUI));
    const auto* plugin = host->getPlugin();

    EXPECT_TRUE (gui.is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui.is_api_supported (plugin, CLAP_WINDOW_API_X11, true));
    ASSERT_TRUE (gui.create (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE (gui.can_resize (plugin));

    // The editor opens at its default width, in the design's proportions.
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui.get_size (plugin, &width, &height));
    EXPECT_EQ (width, 495u);
    EXPECT_EQ (height, 606u);

    // The host's window: a window of this process's own.
    juce::Component parent;
    parent.setSize (1000, 1000);
    parent.addToDesktop (0);
    parent.setVisible (true);
    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = (clap_xwnd) parent.getWindowHandle();
    ASSERT_TRUE (gui.set_parent (plugin, &window));
    EXPECT_TRUE (gui.show (plugin));
    host->runMainThread();

    // A host's drag is held to the editor's proportions; the size it settles on is the editor's,
    // and is saved with the state.
    uint32_t adjustedWidth = 900, adjustedHeight = 700;
    ASSERT_TRUE (gui.adjust_size (plugin, &adjustedWidth, &adjustedHeight));
    EXPECT_EQ (adjustedHeight, 700u);
    EXPECT_NEAR ((double) adjustedWidth, 700.0 * 660.0 / 808.0, 1.0);
    ASSERT_TRUE (gui.set_size (plugin, 660, 808));
    host->runMainThread();
    ASSERT_TRUE (gui.get_size (plugin, &width, &height));
    EXPECT_EQ (width, 660u);
    EXPECT_EQ (height, 808u);
    const auto state = host->saveState();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("editorWidth"), 660);

    gui.hide (plugin); // the wrapper leaves the window to its host here
    gui.destroy (plugin);
    host->runMainThread();
    EXPECT_TRUE (host->violations.isEmpty()) << host->violations.joinIntoString ("\n");
}
#endif

TEST (ClapHost, ABlockNeitherAllocatesNorLocksButForTheFrameworksCallbackLock)
{
    using wavelith::test::ScopedAllocationCounter;

    if (! ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks are not available in this build";

    auto host = load (false);
    ASSERT_TRUE (host->isLoaded());
    host->flush ({ { idOf (*host, "Oversampling"), 5.0 }, { idOf (*host, "Linear-Phase-Oversampling"), 1.0 } });
    ASSERT_TRUE (host->activate (sampleRate, blockLength));

    auto audio = makeInput ((int) blockLength);
    const wavelith::test::ClapEvents none ({});
    long allocations = -1, locks = -1;

    std::thread audioThread ([&]
                             {
                                 host->processBlock (audio.getArrayOfWritePointers(), blockLength, none);
                                 const ScopedAllocationCounter counter;
                                 host->processBlock (audio.getArrayOfWritePointers(), blockLength, none);
                                 allocations = counter.getAllocations();
                                 locks = counter.getLocks();
                             });
    audioThread.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 1); // the processor's callback lock, held around a block as the framework's wrappers do
}
