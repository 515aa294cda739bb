// The built LV2 bundle as an LV2 host sees and drives it: through Debian's lilv, the metadata
// read as hosts read it, every parameter set through its control port, the state saved and
// restored through the state interface, and files rendered by lv2apply.

#include "HostedPlugin.h"
#include "JuceCompat.h"
#include "processor/WavelithAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/port-props/port-props.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace wavelith;

// POSIX leaves this variable for the program to declare. runCommand hands it to posix_spawnp,
// which takes the child's environment as an argument, so that the tools it starts see the same
// PATH and DISPLAY as this process.
extern char** environ;

namespace
{
// The bundle's parent directory, not the bundle itself, goes into the LV2 search path, because
// such a path lists folders that contain bundles.
const juce::File bundle { WAVELITH_LV2_BUNDLE };
const std::string pluginUri = JucePlugin_LV2URI;
constexpr double sampleRate = 48000.0;
// Every audio buffer of an Instance has this length and every run asks for this many frames, so
// the plug-in is given whole blocks only.
constexpr int blockLength = 512;

/** The host's URID map; the plug-in maps from its own threads too. */
class UridMap
{
public:
    // Ids count up from 1, because LV2 reserves 0 for "no URID". The new id is worked out before
    // the URI is appended: with two URIs known the third gets 3 and lands at uris[2], which keeps
    // the rule that uris[id - 1] is the URI of id. For a URI already known, emplace inserts
    // nothing and the old id comes back.
    LV2_URID map (const std::string& uri)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto [it, added] = ids.emplace (uri, (LV2_URID) (uris.size() + 1));

        if (added)
            uris.push_back (uri);

        return it->second;
    }

    std::string unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string();
    }

    // C callbacks carry no object, so the handle is this map's own address and the captureless
    // lambda casts it back. The map must therefore stay where it was built; its mutex already
    // rules out copying and moving.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id)
                                  {
                                      auto* self = static_cast<UridMap*> (h);
                                      const std::lock_guard<std::mutex> guard (self->lock);
                                      return id >= 1 && id <= self->uris.size() ? self->uris[id - 1].c_str() : nullptr;
                                  } };

private:
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

/** The lilv world with the LV2 schemas and the built bundle, as a host loads them. */
struct World
{
    // The member initialisers have created the world before this body runs. The search path has to
    // be set before lilv_world_load_all, which is what reads it. An unknown URI leaves `plugin`
    // null, so each test asserts on it before going on.
    World()
    {
        auto* path = lilv_new_string (world, (bundle.getParentDirectory().getFullPathName() + ":/usr/lib/lv2").toRawUTF8());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free (path);
        lilv_world_load_all (world);

        auto* uri = lilv_new_uri (world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);

        // lilv reads a plug-in's data files when first asked about it.
        if (plugin != nullptr)
            lilv_plugin_verify (plugin);
    }

    // The nodes were made from this world and refer to it, so they are freed first. `plugin`
    // belongs to the world and goes with it.
    ~World()
    {
        for (auto* n : nodes)
            lilv_node_free (n);

        lilv_world_free (world);
    }

    // Each call makes a new node and keeps it until the World is destroyed. Callers can use the
    // result inline and must not free it; a call inside a loop adds one node per pass.
    LilvNode* node (const char* uri) { return nodes.emplace_back (lilv_new_uri (world, uri)); }

    bool hasProperty (const LilvPort* port, const char* property)
    {
        return lilv_port_has_property (plugin, port, node (property));
    }

    // Null for an unknown symbol. The port found belongs to the plug-in, so only the temporary
    // name node is freed here.
    const LilvPort* port (const std::string& symbol)
    {
        auto* name = lilv_new_string (world, symbol.c_str());
        const auto* found = lilv_plugin_get_port_by_symbol (plugin, name);
        lilv_node_free (name);
        return found;
    }

    // A property that is absent gives NaN, which equals nothing, so a missing value cannot pass
    // for a real 0.
    float number (const LilvNode* subject, const char* predicate)
    {
        auto* value = lilv_world_get (world, subject, node (predicate), nullptr);
        const auto result = value != nullptr ? lilv_node_as_float (value) : std::numeric_limits<float>::quiet_NaN();
        lilv_node_free (value);
        return result;
    }

    // A copy would free the same nodes and the same world a second time.
    World (const World&) = delete;

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};

/** The LV2 state as a map of keys to (type, bytes), saved and restored through the state interface. */
using SavedState = std::map<LV2_URID, std::pair<LV2_URID, std::string>>;

/** One instance of the plug-in, its ports in buffers of the test, run block by block as a host
    runs it.
*/
class Instance
{
public:
    /** Instantiates with every control port at its default, or at `values` (by symbol) where given. */
    explicit Instance (World& worldToUse, const std::map<std::string, float>& values = {}) : world (worldToUse)
    {
        // Only the first entry is filled; the second stays all zero, which is how the plug-in
        // recognises the end of the options. The value is passed by address, hence the member
        // maxBlockLength instead of a local.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urids.map (LV2_ATOM__Int), &maxBlockLength };
        // A failed instantiation leaves `instance` null and the rest of the setup undone. Callers
        // check isValid() before they use anything else here.
        instance = lilv_plugin_instantiate (world.plugin, sampleRate, features);

        if (instance == nullptr)
            return;

        const auto numPorts = lilv_plugin_get_num_ports (world.plugin);
        // Sized once, before any port is connected: the plug-in keeps the address of each element,
        // so resizing this vector later would leave it with dangling pointers.
        controls.resize (numPorts);

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (world.plugin, i);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (world.plugin, port));
            // Recorded for every port, before the audio ports are skipped below, because
            // connecting them by symbol afterwards looks them up in this map.
            indices[symbol] = i;

            if (! lilv_port_is_a (world.plugin, port, world.node (LV2_CORE__ControlPort)))
                continue;

            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (world.plugin, port, &defaultValue, nullptr, nullptr);
            // The given value wins, then the port's default from the metadata, then 0 for a port
            // that declares none. Asking for {"Oversampling", 3} thus changes that one port and
            // leaves the others at their defaults.
            controls[i] = values.count (symbol) != 0 ? values.at (symbol)
                        : defaultValue != nullptr   ? lilv_node_as_float (defaultValue)
                                                    : 0.0f;
            lilv_node_free (defaultValue);
            // Output control ports are connected here too, which is how "latency" can be read back
            // through control() after a run.
            lilv_instance_connect_port (instance, i, &controls[i]);
        }

        for (auto& channel : audio)
            channel.resize (blockLength);

        // The order matches the use of `audio`: 0 and 1 are the inputs, 2 and 3 the outputs. The
        // buffers got their full length just above, so the addresses handed over stay valid.
        const char* audioSymbols[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };

        for (size_t i = 0; i < std::size (audioSymbols); ++i)
            lilv_instance_connect_port (instance, indices.at (audioSymbols[i]), audio[i].data());

        // Activation comes after all ports are connected and before the first run, as the LV2 life
        // cycle demands.
        lilv_instance_activate (instance);
    }

    // Deactivation precedes freeing, mirroring the constructor. The instance comes from the
    // World's plug-in, so the World has to outlive it; the tests get that by declaring the World
    // first.
    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool isValid() const noexcept { return instance != nullptr; }

    /** The buffer of a control port, by symbol: the host's value of an input, the plug-in's of an output. */
    float& control (const std::string& symbol) { return controls[indices.at (symbol)]; }

    /** Runs one block of the given input and returns the output (both stereo, blockLength frames). */
    std::array<std::vector<float>, 2> run (const std::array<std::vector<float>, 2>& input)
    {
        // The copy goes by the input's length without a check, so a channel must not hold more
        // than blockLength samples. A shorter one would leave the tail of the previous block in
        // place.
        std::copy (input[0].begin(), input[0].end(), audio[0].begin());
        std::copy (input[1].begin(), input[1].end(), audio[1].begin());
        runAgain();
        return { audio[2], audio[3] };
    }

    LV2_Handle getHandle() const { return lilv_instance_get_handle (instance); }
    uint32_t getIndex (const std::string& symbol) const { return indices.at (symbol); }

    /** Runs one more block of whatever the input buffers hold; the host's side allocates nothing. */
    void runAgain() { lilv_instance_run (instance, blockLength); }

    /** Runs blocks of silence until the latency port reads `expected` (the plug-in reconfigures
        on its own message thread), for at most two seconds.
    */
    float runUntilLatency (float expected)
    {
        // Each pass runs one silent block and then sleeps a millisecond, leaving the plug-in's
        // message thread time to work. If the port already reads the expected value, no block is
        // run at all. The last reading is returned in either case, so that a failed expectation
        // prints the latency really seen. Latencies are whole numbers of samples, which makes the
        // exact comparison of floats sound.
        const std::array<std::vector<float>, 2> silence { std::vector<float> (blockLength), std::vector<float> (blockLength) };

        for (int i = 0; i < 2000 && control ("latency") != expected; ++i)
        {
            run (silence);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return control ("latency");
    }

    SavedState save()
    {
        SavedState saved;
        // The plug-in calls the lambda once per property, passing `saved` back as the handle. The
        // bytes are copied into a string at once, because the pointer is good only during the
        // call; std::string keeps zero bytes within the data, as its length is given.
        stateInterface()->save (lilv_instance_get_handle (instance),
                                [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
                                {
                                    (*static_cast<SavedState*> (h))[key] = { type, std::string (static_cast<const char*> (value), size) };
                                    return LV2_STATE_SUCCESS;
                                },
                                &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        return saved;
    }

    LV2_State_Status restore (SavedState& saved)
    {
        // The plug-in asks for properties by key, and the lambda answers with pointers into
        // `saved`, without copying. The map must therefore stay alive and unchanged until restore
        // returns.
        return stateInterface()->restore (lilv_instance_get_handle (instance),
                                          [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                                          {
                                              auto& values = *static_cast<SavedState*> (h);
                                              const auto found = values.find (key);

                                              // Null tells the plug-in that the property is
                                              // absent. An empty SavedState takes this way on
                                              // every key and ends as LV2_STATE_ERR_NO_PROPERTY.
                                              if (found == values.end())
                                                  return nullptr;

                                              *size = found->second.second.size();
                                              *type = found->second.first;
                                              *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                              return found->second.second.data();
                                          },
                                          &saved, 0, features);
    }

    /** The processor's state bytes, as the plug-in saved them. */
    std::string savedBytes()
    {
        auto saved = save();
        const auto found = saved.find (urids.map (pluginUri + ":state"));
        EXPECT_NE (found, saved.end());
        EXPECT_EQ (found->second.first, urids.map (LV2_ATOM__Chunk));
        return found != saved.end() ? found->second.second : std::string();
    }

    /** Restores a state a host saved through lilv (a state.ttl), port values and all. */
    void restoreFromFile (const juce::File& file)
    {
        // Uses this instance's own URID map, so that the ids in the loaded state mean the same to
        // the plug-in. A failed ASSERT here leaves only this function, not the test that called
        // it.
        auto* state = lilv_state_new_from_file (world.world, &urids.mapFeature, nullptr, file.getFullPathName().toRawUTF8());
        ASSERT_NE (state, nullptr) << file.getFullPathName();
        // lilv restores the plug-in's properties through its state interface and hands port values
        // to the lambda, which writes them into the control buffers as a host would. A value of
        // another type or size is passed over, since the buffers hold plain floats.
        lilv_state_restore (state, instance,
                            [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
                            {
                                auto& me = *static_cast<Instance*> (self);

                                if (size == sizeof (float) && type == me.urids.map (LV2_ATOM__Float))
                                    me.control (symbol) = *static_cast<const float*> (value);
                            },
                            this, 0, features);
        lilv_state_free (state);
    }

    // Public, because the tests build states and UI features with it. Ids are valid for one map
    // only, so whatever is handed to this instance has to be mapped here.
    UridMap urids;

private:
    // Asked for anew on each use. Saving and restoring dereference the result directly, so they
    // rely on the plug-in offering the state interface.
    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    World& world;
    int32_t maxBlockLength = blockLength;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Ends with null, as LV2 expects of a feature list. It points at members of this object, which
    // also ties the Instance to its place in memory.
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
    LilvInstance* instance = nullptr;
    std::map<std::string, uint32_t> indices;
    std::vector<float> controls;
    std::vector<float> audio[4];
};

/** The latency our own processor reports at an oversampling order and path. */
int expectedLatency (int order, bool linearPhase)
{
    // A processor built directly in the test supplies the expected figure, so that no latencies
    // are written down here. The order is the parameter's plain value, the exponent of the factor:
    // 2 stands for 4x and 3 for 8x.
    WavelithAudioProcessor processor;
    auto& state = *processor.parameters.valueTreeState;
    state.getParameter ("Oversampling")->setValueNotifyingHost (state.getParameter ("Oversampling")->convertTo0to1 ((float) order));
    state.getParameter ("Linear-Phase-Oversampling")->setValueNotifyingHost (linearPhase ? 1.0f : 0.0f);
    return processor.getLatencySamples();
}

// LV2 symbols allow letters, digits and underscores but no hyphen, so "Input-Gain_ch0" becomes
// "Input_Gain_ch0". Ports are looked up by this form, processor parameters by the original ID.
juce::String symbolOf (const juce::String& id) { return id.replaceCharacter ('-', '_'); }

/** Every parameter's plain value, by ID. */
std::map<std::string, float> plainValues (juce::AudioProcessor& processor)
{
    std::map<std::string, float> values;

    // getValue() is normalised to 0..1, while LV2 ports and the tests' expectations use plain
    // units, hence the conversion through each parameter's range.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID().toStdString()] = ranged->convertFrom0to1 (ranged->getValue());

    return values;
}

/** A plain value other than the default for every parameter: switches flipped, "Oversampling"
    at 4x, every other parameter somewhere inside its range.
*/
std::map<std::string, float> valuesOtherThanTheDefaults()
{
    WavelithAudioProcessor processor;
    std::map<std::string, float> values;
    int index = 0;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& range = ranged->getNormalisableRange();
        const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        float value = 0.0f;

        // A range of 0..1 in steps of 1 marks a switch, which is flipped. Other parameters take a
        // point between 30 and 70 percent of their range, spread by the index: index 1 gives 37 %
        // 11 = 4, so 0.3 + 0.4 * 0.4 = 0.46, and index 2 gives 74 % 11 = 8, so 0.62. Neighbours
        // thereby differ, and a mix-up between two ports can be heard. The result is snapped to a
        // legal step.
        if (ranged->getParameterID() == "Oversampling")
            value = 2.0f;
        else if (range.start == 0.0f && range.end == 1.0f && range.interval == 1.0f)
            value = 1.0f - defaultValue;
        else
            value = range.snapToLegalValue (range.start + (range.end - range.start) * (0.3f + 0.4f * (float) ((index * 37) % 11) / 10.0f));

        // The gains stay where the output is not clipped flat.
        if (ranged->getParameterID().contains ("Gain"))
            value = juce::jlimit (-12.0f, 12.0f, value);

        values[ranged->getParameterID().toStdString()] = value;
        // Counts every parameter, switches included, so each one's position in its range depends
        // on its place in the host order.
        ++index;
    }

    return values;
}

// Noise between -0.5 and 0.5. It advances the caller's generator, so successive calls give
// different blocks while a fixed seed repeats the same sequence on every run.
std::array<std::vector<float>, 2> noiseBlock (juce::Random& random)
{
    std::array<std::vector<float>, 2> block { std::vector<float> (blockLength), std::vector<float> (blockLength) };

    for (auto& channel : block)
        for (auto& sample : channel)
            sample = 0.5f * (random.nextFloat() * 2.0f - 1.0f);

    return block;
}

/** Runs a command, killed after a minute, and returns its exit code (-1 when it could not start);
    what it prints goes into `output`. Started with posix_spawn rather than the framework's
    ChildProcess, which builds the argument list in the forked child: an allocation there can wait
    for ever on a lock that another of this process's threads (the plug-in's) held at the fork.
*/
int runCommand (const juce::StringArray& command, juce::String& output)
{
    // The command runs under `timeout`, which has a side effect on the result: when the command
    // itself does not exist, `timeout` still starts and reports the failure as exit code 127, not
    // as -1.
    std::vector<std::string> arguments { "timeout", "-s", "KILL", "60" };

    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());

    // Holds pointers into the strings of `arguments`, so it is built after that list is complete;
    // adding another argument later could move the strings. The closing null ends the list for the
    // spawned program.
    std::vector<char*> argv;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    int pipeEnds[2] = {};

    // Close-on-exec keeps both ends out of any program started meanwhile. A stray copy of the
    // write end would hold the pipe open, and the read loop would not see its end.
    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The copies made by dup2 do not inherit close-on-exec, so the child keeps its standard output
    // and error. Both go into the one pipe and arrive in the order they were written.
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
    pid_t child = 0;
    const bool started = posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    // Our own write end has to go before reading starts: as long as it is open, read() waits for
    // more data even after the child has exited.
    close (pipeEnds[1]);

    std::string text;
    char buffer[4096];

    // Reads to the end of the pipe before waiting for the child, since a child with much to print
    // would block on a full pipe and never exit. A read of 0 is the end, an interrupted read is
    // tried again, and any other error stops the loop. Nothing is read when the child did not
    // start.
    for (ssize_t n = 0; started && (n = read (pipeEnds[0], buffer, sizeof (buffer))) != 0;)
    {
        if (n > 0)
            text.append (buffer, (size_t) n);
        else if (errno != EINTR)
            break;
    }

    close (pipeEnds[0]);
    output = juce::String::fromUTF8 (text.data(), (int) text.size());

    if (! started)
        return -1;

    int status = 0;

    // Collects the child, so that no zombie stays behind, and starts over when a signal interrupts
    // the wait.
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }

    // A child ended by a signal has no exit code and is reported as -1, like one that could not
    // start.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** The samples of a WAV file, per channel. */
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    // The reader takes over the released stream, and the `true` has it deleted even when no reader
    // can be made. A file that is not a readable WAV gives an empty buffer, which the length
    // comparison in the caller then shows.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> samples;

    if (reader != nullptr)
    {
        samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    return samples;
}
} // namespace

TEST (Lv2Bundle, MetadataPassesTheSchemaValidatorAndShowsEveryParameterAsAControlPort)
{
    World world;
    ASSERT_NE (world.plugin, nullptr) << "lilv finds " << pluginUri << " in " << bundle.getFullPathName();
    EXPECT_TRUE (lilv_plugin_verify (world.plugin));
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (world.plugin))), LV2_CORE__DistortionPlugin);

    auto* email = lilv_plugin_get_author_email (world.plugin);
    ASSERT_NE (email, nullptr);
    EXPECT_EQ (std::string (lilv_node_as_uri (email)), std::string ("mailto:") + WAVELITH_COMPANY_EMAIL);
    lilv_node_free (email);

    // The LV2 schemas, then the bundle: the validator reads them all as one graph.
    juce::StringArray command { "sord_validate" };

    for (const auto& schema : juce::File ("/usr/lib/lv2").findChildFiles (juce::File::findFiles, true, "*.ttl"))
        command.add (schema.getFullPathName());

    for (const auto* name : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        command.add (bundle.getChildFile (name).getFullPathName());

    juce::String report;
    // The exit code is left aside and the verdict is taken from the printed text. If the validator
    // is not installed or cannot run, that text lacks the phrase, so the check fails instead of
    // passing unnoticed.
    runCommand (command, report);
    EXPECT_TRUE (report.contains ("Found 0 errors")) << report;

    // Every parameter, in host order, at the port of its index, with its range and default.
    WavelithAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The six ports beyond the parameters are the two audio inputs, the two audio outputs,
    // "latency" and "enabled".
    ASSERT_EQ (lilv_plugin_get_num_ports (world.plugin), (uint32_t) parameters.size() + 6);
    int toggled = 0;

    for (int i = 0; i < parameters.size(); ++i)
    {
        // Port i has to be parameter i. Both sides are read by position and then compared by ID,
        // so a parameter inserted on one side alone shows up at the first port that has shifted.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        const auto id = parameter->getParameterID();
        const auto* port = lilv_plugin_get_port_by_index (world.plugin, (uint32_t) i);
        EXPECT_EQ (juce::String (lilv_node_as_string (lilv_port_get_symbol (world.plugin, port))), symbolOf (id));
        EXPECT_TRUE (lilv_port_is_a (world.plugin, port, world.node (LV2_CORE__InputPort)) && lilv_port_is_a (world.plugin, port, world.node (LV2_CORE__ControlPort))) << id;

        auto* name = lilv_port_get_name (world.plugin, port);
        // The port's name keeps the ID with its hyphens, unlike the symbol checked above.
        EXPECT_EQ (juce::String (lilv_node_as_string (name)), id);
        lilv_node_free (name);

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (world.plugin, port, &defaultValue, &minimum, &maximum);
        // Port ranges are in plain units, so the parameter's normalised default is converted
        // before the comparison.
        EXPECT_FLOAT_EQ (lilv_node_as_float (defaultValue), parameter->convertFrom0to1 (parameter->getDefaultValue())) << id;
        EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), parameter->getNormalisableRange().start) << id;
        EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), parameter->getNormalisableRange().end) << id;
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        // Counted over all ports and compared afterwards with 1 + 1 + 2 + 4 + 30 = 38, so a new
        // switch in the processor changes the expected sum as well.
        toggled += world.hasProperty (port, LV2_CORE__toggled) ? 1 : 0;
    }

    // Mid-Side, linear phase, the two symmetries, four links, and each knot's enable and link switches.
    EXPECT_EQ (toggled, 1 + 1 + 2 + 4 + 2 * 15);

    // "Oversampling": a whole number, one named point per factor.
    const auto* oversampling = world.port ("Oversampling");
    ASSERT_NE (oversampling, nullptr);
    EXPECT_TRUE (world.hasProperty (oversampling, LV2_CORE__integer));
    EXPECT_TRUE (world.hasProperty (oversampling, LV2_CORE__enumeration));
    auto* points = lilv_port_get_scale_points (world.plugin, oversampling);
    std::map<float, std::string> labels;

    LILV_FOREACH (scale_points, i, points)
    {
        const auto* point = lilv_scale_points_get (points, i);
        // Keyed by value, so the order in which the metadata lists the points does not matter,
        // while a missing, extra or misnamed point makes the maps differ.
        labels[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
    }

    lilv_scale_points_free (points);
    EXPECT_EQ (labels, (std::map<float, std::string> { { 0.0f, "1x" }, { 1.0f, "2x" }, { 2.0f, "4x" }, { 3.0f, "8x" }, { 4.0f, "16x" }, { 5.0f, "32x" } }));

    // Amounts carry their declared units; positions and switches carry none.
    for (const auto& [symbol, unit] : { std::pair { "Input_Gain_ch0", LV2_UNITS__db }, { "Output_Gain_ch1", LV2_UNITS__db },
                                        { "Wet_ch0", LV2_UNITS__pc }, { "Smoothing_Time", LV2_UNITS__ms },
                                        { "Oversampling", "" }, { "Mid_Side", "" } })
    {
        const auto* port = world.port (symbol);
        ASSERT_NE (port, nullptr) << symbol;
        // A port without a unit gives an empty collection, which turns into the empty string that
        // the table expects for "Oversampling" and "Mid_Side".
        auto* units = lilv_port_get_value (world.plugin, port, world.node (LV2_UNITS__unit));
        const auto* first = lilv_nodes_size (units) > 0 ? lilv_nodes_get_first (units) : nullptr;
        EXPECT_EQ (std::string (first != nullptr && lilv_node_is_uri (first) ? lilv_node_as_uri (first) : ""), unit) << symbol;
        lilv_nodes_free (units);
    }

    const auto* latency = world.port ("latency");
    ASSERT_NE (latency, nullptr);
    EXPECT_TRUE (lilv_port_is_a (world.plugin, latency, world.node (LV2_CORE__OutputPort)));
    EXPECT_TRUE (world.hasProperty (latency, LV2_CORE__reportsLatency));
    EXPECT_EQ (lilv_plugin_get_latency_port_index (world.plugin), lilv_port_get_index (world.plugin, latency));

    const auto* enabled = world.port ("enabled");
    ASSERT_NE (enabled, nullptr);
    auto* designation = lilv_port_get (world.plugin, enabled, world.node (LV2_CORE__designation));
    ASSERT_NE (designation, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (designation), LV2_CORE_PREFIX "enabled");
    lilv_node_free (designation);
}

TEST (Lv2Ports, EveryParameterSetThroughItsPortSoundsAsInTheVst3)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    const auto values = valuesOtherThanTheDefaults();
    std::map<std::string, float> ports;

    for (const auto& [id, value] : values)
        ports[symbolOf (id).toStdString()] = value;

    // This instance serves for the latency check alone. Waiting for it runs an unknown number of
    // silent blocks, after which its history no longer matches that of a newly prepared VST3.
    Instance lv2 (world, ports);
    ASSERT_TRUE (lv2.isValid());
    EXPECT_EQ (lv2.control ("latency"), 0.0f) << "reported in the first run";

    juce::String error;
    auto vst3 = wavelith::hosting::loadVst3 (wavelith::hosting::getBuiltVst3Bundle(), sampleRate, blockLength, error);
    ASSERT_NE (vst3, nullptr) << error;
    vst3->prepareToPlay (sampleRate, blockLength);

    // The VST3's parameters come in the same host order, as normalised values.
    WavelithAudioProcessor reference;
    const auto& ours = reference.getParameters();

    for (int i = 0; i < ours.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (ours[i]);
        vst3->getParameters()[i]->setValueNotifyingHost (parameter->convertTo0to1 (values.at (parameter->getParameterID().toStdString())));
    }

    // Running the message loop lets whatever the parameter changes posted be handled. The second
    // prepareToPlay then starts the VST3 from the final values with a fresh history, instead of
    // partway through a change.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    vst3->releaseResources();
    vst3->prepareToPlay (sampleRate, blockLength);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const auto expected = expectedLatency (2, values.at ("Linear-Phase-Oversampling") >= 0.5f);
    EXPECT_EQ (vst3->getLatencySamples(), expected);
    EXPECT_EQ (lv2.runUntilLatency ((float) expected), (float) expected) << "the port's 4x";

    // Both start from a fresh history: the LV2 prepared again, as a host does on reactivation.
    Instance fresh (world, ports);
    ASSERT_TRUE (fresh.isValid());
    // One fixed seed and one input block per pass feed both plug-ins, 40 blocks of 512 frames or
    // 20480 frames in all.
    juce::Random random (7);
    juce::MidiBuffer midi;
    float largestDifference = 0.0f, largestOutput = 0.0f;

    for (int block = 0; block < 40; ++block)
    {
        const auto input = noiseBlock (random);
        const auto ours = fresh.run (input);
        juce::AudioBuffer<float> theirs (2, blockLength);

        for (int c = 0; c < 2; ++c)
            theirs.copyFrom (c, 0, input[(size_t) c].data(), blockLength);

        vst3->processBlock (theirs, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockLength; ++i)
            {
                // Tracks the worst sample over both channels. The tolerance afterwards is exactly
                // zero, so a single rounding difference anywhere, from the first block on, fails
                // the test.
                largestDifference = std::max (largestDifference, std::abs (ours[(size_t) c][(size_t) i] - theirs.getSample (c, i)));
                largestOutput = std::max (largestOutput, std::abs (theirs.getSample (c, i)));
            }
    }

    // Two silent outputs would agree perfectly too, so the comparison counts only if something was
    // heard.
    EXPECT_GT (largestOutput, 0.01f) << "the check hears something";
    EXPECT_EQ (largestDifference, 0.0f);
}

TEST (Lv2Ports, RunReadsEveryPortWithoutAllocatingOrWaiting)
{
    if (! wavelith::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks are not available in this build";

    World world;
    ASSERT_NE (world.plugin, nullptr);
    Instance instance (world);
    ASSERT_TRUE (instance.isValid());
    juce::Random random (3);
    const auto input = noiseBlock (random);
    // A first run outside the counted section, so that one-time work at the start is not charged
    // to the steady state measured below.
    instance.run (input);

    const auto values = valuesOtherThanTheDefaults();

    for (const bool changePorts : { false, true })
    {
        // The two oversampling ports are left alone because moving them makes the plug-in
        // reconfigure, which is not what is measured here. The first pass leaves all ports as they
        // are, the second moves all the others at once.
        if (changePorts)
            for (const auto& [id, value] : values)
                if (id != "Oversampling" && id != "Linear-Phase-Oversampling")
                    instance.control (symbolOf (id).toStdString()) = value;

        // Starts after the ports are written, because building the symbol strings allocates. For
        // the same reason runAgain() is used: run() returns copies of the output in new vectors.
        wavelith::test::ScopedAllocationCounter counter;
        instance.runAgain();
        EXPECT_EQ (counter.getAllocations(), 0) << (changePorts ? "every port changed" : "no port changed");
        // The one try-lock of the processing guard, which the oversampling reconfiguration
        // holds; a block that meets it held is silent instead of waiting.
        EXPECT_LE (counter.getLocks(), 1) << (changePorts ? "every port changed" : "no port changed");
    }
}

TEST (Lv2State, RoundTripKeepsTheProcessorsBytesAndTheHostsPortValues)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    Instance source (world, { { "Oversampling", 3.0f }, { "Linear_Phase_Oversampling", 1.0f }, { "Input_Gain_ch0", 12.0f },
                              { "Input_Gain_is_linked", 0.0f }, { "Mid_Side", 1.0f } });
    ASSERT_TRUE (source.isValid());
    juce::Random random (5);
    // The port values reach the plug-in when it runs, so one block goes through before the state
    // is saved.
    source.run (noiseBlock (random));
    const auto bytes = source.savedBytes();

    // The bytes are the processor's own state, as every format saves it.
    WavelithAudioProcessor processor;
    ASSERT_TRUE (processor.restoreState (bytes.data(), (int) bytes.size()));
    const auto restored = plainValues (processor);
    EXPECT_EQ (restored.at ("Oversampling"), 3.0f);
    EXPECT_EQ (restored.at ("Input-Gain_ch0"), 12.0f);
    EXPECT_EQ (restored.at ("Mid-Side"), 1.0f);

    // Restored into an instance whose ports stay at their defaults: the state's values stand, and
    // the host's port values are left as they are.
    Instance target (world);
    ASSERT_TRUE (target.isValid());
    // The plug-in has now read this instance's default ports before the state arrives. The runs
    // that follow keep presenting those same defaults, and must not undo what was restored.
    target.run (noiseBlock (random));
    auto saved = source.save();
    ASSERT_EQ (target.restore (saved), LV2_STATE_SUCCESS);
    EXPECT_EQ (target.runUntilLatency ((float) expectedLatency (3, true)), (float) expectedLatency (3, true));
    EXPECT_EQ (target.control ("Input_Gain_ch0"), 0.0f);
    // Comparing bytes covers everything the state contains, including parts that no port or
    // parameter shows.
    EXPECT_EQ (target.savedBytes(), bytes);

    // A port the host moves afterwards takes over.
    target.control ("Oversampling") = 1.0f;
    // Linear phase is still expected although its port has stood at 0 throughout: only the port
    // that moved takes over, and the other restored values stay.
    EXPECT_EQ (target.runUntilLatency ((float) expectedLatency (1, true)), (float) expectedLatency (1, true));

    // Bad states change nothing.
    for (const auto& [type, data] : { std::pair { LV2_ATOM__Chunk, std::string ("not a state") },
                                      { LV2_ATOM__String, std::string ("not a state") } })
    {
        // The first case has the right type but meaningless content, the second the wrong type, so
        // the two are refused for different reasons. The ids come from the target's own map, as it
        // could not recognise them otherwise.
        SavedState bad { { target.urids.map (pluginUri + ":state"), { target.urids.map (type), data } } };
        EXPECT_NE (target.restore (bad), LV2_STATE_SUCCESS) << type;
    }

    SavedState empty;
    EXPECT_EQ (target.restore (empty), LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_EQ (target.runUntilLatency ((float) expectedLatency (1, true)), (float) expectedLatency (1, true));
}

TEST (Lv2State, AStateTheFrameworksPropertyBundleSavedRestoresItsSound)
{
    // Saved through lilv by the bundle that had the parameters as patch properties: 8x linear
    // phase, mid/side, input gains +12 and -3 dB unlinked, wet 75 %, output gain -4.5 dB,
    // smoothing 20 ms. It holds no port values for the parameters.
    const auto fixture = juce::File (WAVELITH_GOLDEN_DIR).getChildFile ("lv2-property-bundle.state.ttl");
    World world;
    ASSERT_NE (world.plugin, nullptr);
    Instance instance (world);
    ASSERT_TRUE (instance.isValid());
    // noiseBlock takes its generator by non-const reference, which a plain temporary cannot bind
    // to; the dereferenced pointer can, and lives until the statement ends.
    instance.run (noiseBlock (*std::make_unique<juce::Random> (1)));
    instance.restoreFromFile (fixture);

    EXPECT_EQ (instance.runUntilLatency ((float) expectedLatency (3, true)), (float) expectedLatency (3, true));
    // The restored values are read from a newly saved state, because the control buffers belong to
    // the host and do not follow a restore.
    const auto bytes = instance.savedBytes();
    WavelithAudioProcessor processor;
    ASSERT_TRUE (processor.restoreState (bytes.data(), (int) bytes.size()));
    const auto values = plainValues (processor);

    for (const auto& [id, value] : std::map<std::string, float> { { "Oversampling", 3.0f }, { "Linear-Phase-Oversampling", 1.0f },
                                                                  { "Mid-Side", 1.0f }, { "Input-Gain_ch0", 12.0f },
                                                                  { "Input-Gain_ch1", -3.0f }, { "Input-Gain_is_linked", 0.0f },
                                                                  { "Wet_ch0", 75.0f }, { "Output-Gain_ch0", -4.5f },
                                                                  { "Smoothing-Time", 20.0f } })
        EXPECT_EQ (values.at (id), value) << id;

    EXPECT_EQ (instance.control ("Input_Gain_ch0"), 0.0f) << "the host's port keeps its value";
}

TEST (Lv2Apply, RendersAFileAsTheRendererDoes)
{
    // lv2apply itself is not built with the sanitizers, and cannot load a module that is; the
    // in-process lilv tests run the same paths under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer build's module loads only into a sanitizer build's host";
#endif

    // A float file, so that neither tool clips or rounds what the other does not.
    const auto folder = juce::File (WAVELITH_TEST_ARTEFACTS).getChildFile ("lv2apply");
    // Leftovers of an earlier run are removed, so that a tool which writes nothing cannot pass on
    // an old file.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    const auto input = folder.getChildFile ("in.wav");

    {
        // The braces end the writer's life before the tools start, which completes the WAV header
        // and closes the file. The second channel has twice the first one's frequency, so swapped
        // channels would be noticed. The peak stays below 0.4 + 0.025 = 0.425, and 24000 frames
        // last half a second.
        juce::AudioBuffer<float> samples (2, 24000);
        juce::Random random (11);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples.getNumSamples(); ++i)
                samples.setSample (c, i, 0.4f * std::sin (0.013f * (float) (i * (c + 1))) + 0.05f * (random.nextFloat() - 0.5f));

        juce::WavAudioFormat format;
        std::unique_ptr<juce::OutputStream> stream (input.createOutputStream());
        auto writer = wavelith::compat::createWriter (format, stream, sampleRate, 2, 32);
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    juce::String output;
    const auto viaLv2 = folder.getChildFile ("lv2apply.wav");
    const auto viaRenderer = folder.getChildFile ("render.wav");
    // `env` sets the search path for this child alone. lv2apply takes plain port values by symbol,
    // so "4" here is the same setting as "16x" in the renderer's command below, and the IDs there
    // have their hyphens back.
    ASSERT_EQ (runCommand ({ "env", "LV2_PATH=" + bundle.getParentDirectory().getFullPathName() + ":/usr/lib/lv2", "lv2apply",
                             "-i", input.getFullPathName(), "-o", viaLv2.getFullPathName(), "-c", "Oversampling", "4",
                             "-c", "Input_Gain_ch0", "9", "-c", "Y_k12_ch0", "0.65", pluginUri },
                           output),
               0)
        << output;
    ASSERT_EQ (runCommand ({ WAVELITH_RENDER_TOOL, "--no-progress", input.getFullPathName(), viaRenderer.getFullPathName(),
                             "--set", "Oversampling=16x", "--set", "Input-Gain_ch0=9", "--set", "Y_k12_ch0=0.65" },
                           output),
               0)
        << output;

    const auto ours = readWav (viaLv2), theirs = readWav (viaRenderer), dry = readWav (input);
    // The loop below indexes all three buffers with one length, so a mismatch has to stop the test
    // here.
    ASSERT_EQ (ours.getNumSamples(), theirs.getNumSamples());
    ASSERT_EQ (ours.getNumChannels(), 2);
    float largestDifference = 0.0f, largestChange = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ours.getNumSamples(); ++i)
        {
            largestDifference = std::max (largestDifference, std::abs (ours.getSample (c, i) - theirs.getSample (c, i)));
            largestChange = std::max (largestChange, std::abs (ours.getSample (c, i) - dry.getSample (c, i)));
        }

    // If both tools passed the input through untouched they would agree as well; a clear change
    // against the dry file rules that out.
    EXPECT_GT (largestChange, 0.1f) << "the settings were applied";
    // lv2apply runs the plug-in in single precision, the renderer in double.
    EXPECT_LT (largestDifference, 1.0e-5f);
}

TEST (Lv2Ui, EditorEmbedsInTheHostsWindowAndMeetsTheHostAtThePorts)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    Instance instance (world);
    ASSERT_TRUE (instance.isValid());

    // The host's window, from this process's own connection to the display.
    juce::Component window;
    window.setSize (400, 300);
    window.addToDesktop (0);
    window.setVisible (true);

    // lilv is used for the processing side only, so the test opens the library and looks up the
    // UI's entry point itself. The handle must stay open until the UI has been cleaned up, since
    // its code lives there.
    auto* library = dlopen (bundle.getChildFile ("Wavelith.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto getDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    ASSERT_NE (getDescriptor, nullptr);
    const auto* descriptor = getDescriptor (0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_EQ (std::string (descriptor->URI), pluginUri + ":UI");

    struct Host
    {
        // The plug-in has threads of its own, so the callbacks and the test both take this lock
        // before touching the fields.
        std::mutex lock;
        std::vector<std::pair<uint32_t, float>> writes;
        std::vector<std::pair<uint32_t, char>> events; // 'g'rab, 'v'alue, 'r'elease, in order
        int width = 0, height = 0;
    } host;

    LV2UI_Touch touch { &host, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
                        {
                            auto& me = *static_cast<Host*> (h);
                            const std::lock_guard<std::mutex> guard (me.lock);
                            me.events.emplace_back (port, grabbed ? 'g' : 'r');
                        } };

    LV2UI_Resize resize { &host, [] (LV2UI_Feature_Handle h, int width, int height)
                          {
                              auto& me = *static_cast<Host*> (h);
                              const std::lock_guard<std::mutex> guard (me.lock);
                              me.width = width;
                              me.height = height;
                              return 0;
                          } };
    // Gives the UI a direct pointer to the running instance, which works because both live in this
    // one process.
    LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, instance.getHandle() };
    LV2_Feature parent { LV2_UI__parent, window.getWindowHandle() };
    LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    LV2_Feature touchFeature { LV2_UI__touch, &touch };
    LV2_Feature map { LV2_URID__map, &instance.urids.mapFeature };
    // Null-terminated like the instance's own list. Everything it points to is a local of this
    // test and stays in place until after cleanup.
    const LV2_Feature* features[] { &instanceAccess, &parent, &resizeFeature, &idleFeature, &touchFeature, &map, nullptr };

    LV2UI_Widget widget = nullptr;
    auto* ui = descriptor->instantiate (
        descriptor, pluginUri.c_str(), bundle.getFullPathName().toRawUTF8(),
        [] (LV2UI_Controller h, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            auto& me = *static_cast<Host*> (h);
            const std::lock_guard<std::mutex> guard (me.lock);

            // Protocol 0 is LV2's plain float for a control port; anything else is passed over.
            // The value goes into both lists under one lock, so that `events` shows its place
            // between grab and release.
            if (protocol == 0 && size == sizeof (float))
            {
                me.writes.emplace_back (port, *static_cast<const float*> (buffer));
                me.events.emplace_back (port, 'v');
            }
        },
        &host, &widget, features);
    ASSERT_NE (ui, nullptr);
    EXPECT_NE (widget, nullptr) << "the editor's own window, inside the host's";
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    {
        const std::lock_guard<std::mutex> guard (host.lock);
        EXPECT_GT (host.width, 300) << "the editor asks for its size";
        EXPECT_GT (host.height, 300);
    }

    // Alternates between the UI's idle call, which returns 0 while the UI wishes to stay open, and
    // this process's own message loop. With 500 rounds of 10 ms it gives up after roughly five
    // seconds. The condition is asked once more for the result, so it has to be repeatable without
    // side effects.
    const auto idleUntil = [&] (auto&& condition)
    {
        for (int i = 0; i < 500 && ! condition(); ++i)
        {
            EXPECT_EQ (idle->idle (ui), 0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return condition();
    };

    // Gives every value sent to one port since the start of the test, oldest first. The list is
    // never cleared, so later expectations include earlier values.
    const auto written = [&] (const std::string& symbol) -> std::vector<float>
    {
        const std::lock_guard<std::mutex> guard (host.lock);
        std::vector<float> values;

        for (const auto& [port, value] : host.writes)
            if (port == instance.getIndex (symbol))
                values.push_back (value);

        return values;
    };

    // Reads the plug-in's real value from a freshly saved state, since the control buffer keeps
    // the host's. The -1000 marks a state that could not be restored and matches none of the gains
    // expected.
    const auto inputGain = [&]
    {
        const auto bytes = instance.savedBytes();
        WavelithAudioProcessor processor;
        return processor.restoreState (bytes.data(), (int) bytes.size()) ? plainValues (processor).at ("Input-Gain_ch0") : -1000.0f;
    };

    // What the host shows as the editor opens: where it is not the plug-in's value (a stale
    // picture after a restore), the plug-in's stands and the host is told it.
    const float zero = 0.0f, three = 3.0f, six = 6.0f;
    descriptor->port_event (ui, instance.getIndex ("Input_Gain_ch0"), sizeof (float), 0, &zero);
    descriptor->port_event (ui, instance.getIndex ("Output_Gain_ch0"), sizeof (float), 0, &three);
    EXPECT_TRUE (idleUntil ([&] { return written ("Output_Gain_ch0") == std::vector<float> { 0.0f }; }));
    EXPECT_TRUE (written ("Input_Gain_ch0").empty()) << "the host has that value";

    // A host change then arrives through port_event and reaches what the editor shows; it is not sent back.
    descriptor->port_event (ui, instance.getIndex ("Input_Gain_ch0"), sizeof (float), 0, &six);
    EXPECT_TRUE (idleUntil ([&] { return inputGain() == 6.0f; }));
    EXPECT_TRUE (written ("Input_Gain_ch0").empty());

    // A state restored while the editor is open: the host hears of the values that changed.
    Instance source (world, { { "Output_Gain_ch0", -4.5f }, { "Input_Gain_ch0", 6.0f } });
    // This state has the same 6 dB input gain that the editor already shows and differs in the
    // output gain, so exactly one of the two ports should be reported.
    ASSERT_TRUE (source.isValid());
    source.run (noiseBlock (*std::make_unique<juce::Random> (2)));
    auto saved = source.save();
    ASSERT_EQ (instance.restore (saved), LV2_STATE_SUCCESS);

    // The 0 comes from the correction at the opening and the -4.5 from the restore. A repeated or
    // intermediate value would make the list longer and fail the comparison.
    EXPECT_TRUE (idleUntil ([&] { return written ("Output_Gain_ch0") == std::vector<float> { 0.0f, -4.5f }; }));
    EXPECT_TRUE (written ("Input_Gain_ch0").empty()) << "the host has that value";

    // A drag on the left "Input Gain" knob with the real mouse: one gesture around its values.
    // The host's window takes the size the editor asked for, as a host does.
    {
        const std::lock_guard<std::mutex> guard (host.lock);
        window.setSize (host.width, host.height);
    }

    juce::String geometry;
    // Picks the whole number after a label out of the latest xwininfo text, so "Width: 820" gives
    // 820 and a missing label 0. It refers to `geometry` itself, and each new query changes what
    // it returns.
    const auto field = [&] (const char* name) { return geometry.fromFirstOccurrenceOf (name, false, false).trim().getIntValue(); };

    // Until the editor's window is on the screen, painted.
    for (int i = 0; i < 100; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        runCommand ({ "xwininfo", "-id", juce::String ((juce::pointer_sized_uint) widget) }, geometry);

        if (geometry.contains ("IsViewable") && field ("Width:") > 0)
            break;
    }

    juce::Thread::sleep (500);
    // The knob's centre as fractions of the editor's size, so the position holds at any scale: in
    // a window of 1000 x 700 it lies 374 to the right and 586 down. A change in the editor's
    // layout calls for new fractions.
    const juce::Point<int> knob { field ("Absolute upper-left X:") + juce::roundToInt (0.374 * field ("Width:")),
                                  field ("Absolute upper-left Y:") + juce::roundToInt (0.837 * field ("Height:")) };
    {
        const std::lock_guard<std::mutex> guard (host.lock);
        // Clears the events of the earlier steps, so the gesture read below starts with the drag.
        // `writes` is kept, and its last entry then is the value the drag ended on.
        host.events.clear();
    }

    juce::String ignored;
    // Moves up 45 pixels in three steps with short pauses, so that the editor sees a drag with
    // intermediate values instead of one jump. This thread waits here until the tool is done;
    // idleUntil then collects what arrived.
    runCommand ({ "xdotool", "mousemove", "--sync", juce::String (knob.x), juce::String (knob.y), "sleep", "0.2", "mousedown", "1", "sleep", "0.1",
                  "mousemove", "--sync", juce::String (knob.x), juce::String (knob.y - 15), "sleep", "0.05",
                  "mousemove", "--sync", juce::String (knob.x), juce::String (knob.y - 30), "sleep", "0.05",
                  "mousemove", "--sync", juce::String (knob.x), juce::String (knob.y - 45), "sleep", "0.1", "mouseup", "1" },
                ignored);

    const auto inputGainPort = instance.getIndex ("Input_Gain_ch0");
    // Writes the port's events as one word, so a drag with three values reads "gvvvr".
    const auto gesture = [&]
    {
        const std::lock_guard<std::mutex> guard (host.lock);
        juce::String text;

        for (const auto& [port, kind] : host.events)
            if (port == inputGainPort)
                text << kind;

        return text;
    };

    EXPECT_TRUE (idleUntil ([&] { return gesture().endsWith ("r"); })) << geometry << " at " << knob.toString() << ": " << gesture();
    // The word must open with a grab followed by a value and close with a release: "gvvr" passes,
    // while "vgvr", with a value ahead of the grab, does not.
    EXPECT_TRUE (gesture().matchesWildcard ("gv*r", false) && ! gesture().contains ("gvg")) << gesture();
    EXPECT_GT (written ("Input_Gain_ch0").empty() ? 0.0f : written ("Input_Gain_ch0").back(), 6.0f) << "dragged up from 6 dB";

    // The host resizes its window: the editor follows, in its own proportions, and says what it took.
    const auto* resizeInterface = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
    ASSERT_NE (resizeInterface, nullptr);
    // Copied into numbers now, because editorSize() below overwrites `geometry` with the new size
    // on every call.
    const auto width = field ("Width:"), height = field ("Height:");
    const auto editorSize = [&]
    {
        runCommand ({ "xwininfo", "-id", juce::String ((juce::pointer_sized_uint) widget) }, geometry);
        return std::pair { field ("Width:"), field ("Height:") };
    };

    // Multiplying before dividing keeps the integer arithmetic close: a width of 801 gives 4005 /
    // 4 = 1001. Two pixels of tolerance absorb the rounding on both sides.
    EXPECT_EQ (resizeInterface->ui_resize (ui, width * 5 / 4, height * 5 / 4), 0);
    EXPECT_TRUE (idleUntil ([&]
    {
        const auto [w, h] = editorSize();
        return std::abs (w - width * 5 / 4) <= 2 && std::abs (h - height * 5 / 4) <= 2;
    })) << editorSize().first << " x " << editorSize().second;

    {
        const std::lock_guard<std::mutex> guard (host.lock);
        // Forgets the sizes reported so far, so that the next check can be met only by an answer
        // to the resize that follows. It also makes width > 0 the sign that an answer has come,
        // ahead of the division.
        host.width = host.height = 0;
    }

    // Doubling the width alone asks for a shape the editor does not have. Starting from 800 x 600,
    // the request is 1600 x 600, and the reported size must still have a ratio near 1.33.
    EXPECT_EQ (resizeInterface->ui_resize (ui, width * 2, height), 0);
    EXPECT_TRUE (idleUntil ([&]
    {
        const std::lock_guard<std::mutex> guard (host.lock);
        return host.width > 0 && std::abs ((double) host.width / host.height - (double) width / height) < 0.01;
    })) << "the editor keeps its proportions";

    // The UI goes before its library is closed, and while the instance, the window and the host
    // record it refers to still exist.
    descriptor->cleanup (ui);
    dlclose (library);
}
