// The built LV2 bundle as an LV2 host sees and drives it: through Debian's lilv, the metadata
// read as hosts read it, the instance run with patch messages on its atom ports.

#include "processor/WavelithAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace wavelith;

namespace
{
const juce::File bundle { WAVELITH_LV2_BUNDLE };
// Parameter properties are named by this URI, one separator character and the parameter ID; the
// code below builds and strips that prefix.
const std::string pluginUri = JucePlugin_LV2URI;
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;

/** The host's URID map; the plug-in maps from its own threads too. */
class UridMap
{
public:
    // Numbers URIs from 1 in order of first use, since 0 is not a valid URID. A URI seen before
    // keeps its number, because emplace leaves an existing entry alone: mapping A, B, A gives 1,
    // 2, 1.
    LV2_URID map (const std::string& uri)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto [it, added] = ids.emplace (uri, (LV2_URID) (uris.size() + 1));

        if (added)
            uris.push_back (uri);

        return it->second;
    }

    // Returns a copy, and an empty string for 0 or a number never handed out.
    std::string unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string();
    }

    // The plug-in gets plain C function pointers, so the lambdas capture nothing and find the map
    // through the handle. That handle is this object's address: the map has to stay in place for
    // as long as an instance uses it.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id)
                                  {
                                      auto* self = static_cast<UridMap*> (h);
                                      const std::lock_guard<std::mutex> guard (self->lock);
                                      return id >= 1 && id <= self->uris.size() ? self->uris[id - 1].c_str() : nullptr;
                                  } };

private:
    // Guards both containers, which change together: the URI numbered id is uris[id - 1], and ids
    // holds the way back.
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

/** The lilv world with the LV2 schemas and the built bundle, as a host loads them. */
struct World
{
    World()
    {
        // The search path is set before loading and replaces lilv's default one, so plug-ins
        // installed elsewhere on the machine stay out of the test. The bundle's parent directory
        // is given because lilv looks for bundles inside each directory of the path.
        auto* path = lilv_new_string (world, (bundle.getParentDirectory().getFullPathName() + ":/usr/lib/lv2").toRawUTF8());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free (path);
        lilv_world_load_all (world);

        auto* uri = lilv_new_uri (world, pluginUri.c_str());
        // Null when the bundle was not found; the tests check this before they use anything else
        // here. The plug-in belongs to the world and is not freed on its own.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);

        // lilv reads a plug-in's data files when first asked about it; the world queries need them.
        if (plugin != nullptr)
            lilv_plugin_verify (plugin);
    }

    ~World()
    {
        // Nodes are freed while the world they were made from still exists.
        for (auto* n : nodes)
            lilv_node_free (n);

        lilv_world_free (world);
    }

    // Makes a new node on each call and keeps it until the World ends, so callers can pass the
    // result straight into a query and must not free it.
    LilvNode* node (const char* uri) { return nodes.emplace_back (lilv_new_uri (world, uri)); }

    /** The plug-in's parameters (its patch:writable properties) by ID. */
    std::map<std::string, const LilvNode*> parameters()
    {
        std::map<std::string, const LilvNode*> result;
        auto* found = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), node (LV2_PATCH__writable), nullptr);

        LILV_FOREACH (nodes, i, found)
        {
            // The found nodes go away with their collection below, so the map gets duplicates that
            // live as long as this World. In LILV_FOREACH, "nodes" names the lilv collection type,
            // not the member.
            const auto* property = lilv_nodes_get (found, i);
            nodes.push_back (lilv_node_duplicate (property));
            // Strips the plug-in's URI and the separator behind it, which leaves the bare ID, such
            // as "Mid-Side".
            result[std::string (lilv_node_as_uri (property)).substr (pluginUri.size() + 1)] = nodes.back();
        }

        lilv_nodes_free (found);
        return result;
    }

    // A missing value reads as NaN, which fails every comparison, so a property without a minimum
    // or maximum fails the range checks instead of passing as 0. The node from lilv_world_get
    // belongs to the caller and is freed here.
    float number (const LilvNode* subject, const char* predicate)
    {
        auto* value = lilv_world_get (world, subject, node (predicate), nullptr);
        const auto result = value != nullptr ? lilv_node_as_float (value) : std::numeric_limits<float>::quiet_NaN();
        lilv_node_free (value);
        return result;
    }

    // The property's declared value type as a URI, or an empty string when it declares none, which
    // matches no atom type.
    std::string range (const LilvNode* property)
    {
        auto* value = lilv_world_get (world, property, node ("http://www.w3.org/2000/01/rdf-schema#range"), nullptr);
        const std::string result = value != nullptr ? lilv_node_as_uri (value) : "";
        lilv_node_free (value);
        return result;
    }

    /** A property's scale points: label and value. */
    std::vector<std::pair<std::string, float>> scalePoints (const LilvNode* property)
    {
        std::vector<std::pair<std::string, float>> result;
        auto* points = lilv_world_find_nodes (world, property, node (LV2_CORE__scalePoint), nullptr);

        LILV_FOREACH (nodes, i, points)
        {
            const auto* point = lilv_nodes_get (points, i);
            // Each point is a node of its own, with the label and the number as its properties. A
            // missing label becomes an empty string and a missing number NaN, so that an
            // incomplete point still shows up in the tests.
            auto* label = lilv_world_get (world, point, node ("http://www.w3.org/2000/01/rdf-schema#label"), nullptr);
            result.emplace_back (label != nullptr ? lilv_node_as_string (label) : "", number (point, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value"));
            lilv_node_free (label);
        }

        lilv_nodes_free (points);
        return result;
    }

    // The world and the nodes are raw pointers freed in the destructor; a copy would free them
    // twice.
    World (const World&) = delete;

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};

/** One instance of the plug-in, run block by block as a host runs it. */
class Instance
{
public:
    explicit Instance (World& worldToUse) : world (worldToUse)
    {
        // The option holds the address of maxBlockLength, not its value. Filling it here is early
        // enough, since the features only point to the array, but it has to come before
        // instantiation, when the plug-in reads it.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urids.map (LV2_ATOM__Int), &maxBlockLength };
        instance = lilv_plugin_instantiate (world.plugin, sampleRate, features);

        // Nothing is connected or activated after a failure; callers ask isValid() before they run
        // the instance.
        if (instance == nullptr)
            return;

        // Sized before connecting: the plug-in keeps the raw addresses, so these vectors must not
        // be resized afterwards.
        for (auto& channel : audio)
            channel.resize (blockLength);

        // In the order of the audio array: 0 and 1 are the inputs that run() fills, 2 and 3 the
        // outputs.
        const char* audioSymbols[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };

        for (size_t i = 0; i < std::size (audioSymbols); ++i)
            connect (audioSymbols[i], audio[i].data());

        connect ("in", input.data());
        connect ("out", output.data());
        connect ("latency", &latency);
        connect ("freeWheeling", &freeWheeling);
        connect ("enabled", &enabled);
        // The forge looks up the URIDs of the atom types here, through the same map the plug-in
        // was given, so both sides agree on the numbers.
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        // The instance is freed in the body, before the members are destroyed, so the buffers,
        // features and URID map outlive the plug-in that points to them.
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool isValid() const noexcept { return instance != nullptr; }

    /** Sends "patch:Set parameter value" with the next block; `type` is an atom type URI. */
    void set (const std::string& parameterID, const char* type, double value) { pending.push_back ({ parameterID, type, value }); }

    /** Runs one block of a sine and returns the values the plug-in told the host in it. */
    std::map<std::string, float> run()
    {
        // Starts the input sequence afresh in every block; without this, events would pile up
        // behind those of earlier blocks. The size is in bytes: 8192 * 8 = 65536.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * sizeof (input[0]));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        for (const auto& message : pending)
        {
            LV2_Atom_Forge_Frame object;
            // Every message is stamped with frame 0, the start of the block, so the order of the
            // set() calls is the order of the events.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (pluginUri + ":" + message.parameterID));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));

            // The value travels in the atom type the caller named, converted from the double that
            // Message stores. A type other than Bool or Int is sent as a float.
            if (message.type == std::string (LV2_ATOM__Bool))
                lv2_atom_forge_bool (&forge, message.value != 0.0);
            else if (message.type == std::string (LV2_ATOM__Int))
                lv2_atom_forge_int (&forge, (int32_t) message.value);
            else
                lv2_atom_forge_float (&forge, (float) message.value);

            // Closes the object, so that the next message begins a new event in the sequence
            // instead of adding keys to this one.
            lv2_atom_forge_pop (&forge, &object);
        }

        lv2_atom_forge_pop (&forge, &sequence);
        // Each message is sent once; later blocks carry only what set() has added since.
        pending.clear();

        // The host tells the plug-in how much room its output sequence has.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        // The size leaves out the atom's own header of 8 bytes: 65536 - 8 = 65528. It is set again
        // for each block because the plug-in replaces it with the size of what it wrote.
        out->atom.size = (uint32_t) (output.size() * sizeof (output[0]) - sizeof (LV2_Atom));
        // No URI is ever mapped to 0, so if the plug-in leaves the port untouched the check after
        // the run sees that and returns an empty map.
        out->atom.type = 0;

        // Both inputs get the same sine with a peak of 0.5. Counting on from position keeps it
        // continuous from block to block.
        for (int i = 0; i < blockLength; ++i)
            audio[0][(size_t) i] = audio[1][(size_t) i] = (float) (0.5 * std::sin (0.01 * (double) (position + i)));

        lilv_instance_run (instance, blockLength);
        position += blockLength;

        std::map<std::string, float> told;

        if (out->atom.type != urids.map (LV2_ATOM__Sequence))
            return told;

        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            // Only patch:Set objects are of interest; other events on the port are passed over.
            if (event->body.type != urids.map (LV2_ATOM__Object))
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

            if (object->body.otype != urids.map (LV2_PATCH__Set))
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // The list of keys ends with 0. A key the object lacks leaves its pointer null, hence
            // the checks that follow.
            lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);

            // Only float values are recorded, and the tests expect switches and the oversampling
            // choice in that form too. If a parameter is told twice in one block, the later value
            // stays.
            if (property != nullptr && value != nullptr && property->type == urids.map (LV2_ATOM__URID)
                && value->type == urids.map (LV2_ATOM__Float))
                told[urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body).substr (pluginUri.size() + 1)]
                    = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }

        return told;
    }

    /** Runs blocks until the latency port reads `expected` (the plug-in reconfigures on its own
        message thread), for at most two seconds.
    */
    float runUntilLatency (float expected)
    {
        // Exact comparison works because latencies are whole numbers of samples. If the port
        // already reads the expected value no block is run, and messages from set() wait for the
        // next run().
        for (int i = 0; i < 2000 && latency != expected; ++i)
        {
            run();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        // The last reading, right or not, so that a failed expectation prints the latency the
        // plug-in got stuck at.
        return latency;
    }

    /** The state as the plug-in saves it through the LV2 state interface. */
    std::map<LV2_URID, std::pair<LV2_URID, std::string>> save()
    {
        std::map<LV2_URID, std::pair<LV2_URID, std::string>> saved;
        // The plug-in calls back once per stored property, with the local map as the handle. The
        // bytes are copied with their size, since they may contain zeros and the plug-in's buffer
        // need not outlive the callback.
        stateInterface()->save (lilv_instance_get_handle (instance),
                                [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
                                {
                                    (*static_cast<std::map<LV2_URID, std::pair<LV2_URID, std::string>>*> (h))[key]
                                        = { type, std::string (static_cast<const char*> (value), size) };
                                    return LV2_STATE_SUCCESS;
                                },
                                &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        return saved;
    }

    /** Restores a saved state through the LV2 state interface. */
    LV2_State_Status restore (std::map<LV2_URID, std::pair<LV2_URID, std::string>>& saved)
    {
        // The reverse of save(): the plug-in asks for each key, and the callback hands out size,
        // type and flags along with the data.
        return stateInterface()->restore (lilv_instance_get_handle (instance),
                                          [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                                          {
                                              auto& values = *static_cast<std::map<LV2_URID, std::pair<LV2_URID, std::string>>*> (h);
                                              const auto found = values.find (key);

                                              // A null pointer tells the plug-in that the state
                                              // has no such key.
                                              if (found == values.end())
                                                  return nullptr;

                                              *size = found->second.second.size();
                                              *type = found->second.first;
                                              *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                              // Points into the caller's map, which therefore must
                                              // not change during the restore.
                                              return found->second.second.data();
                                          },
                                          &saved, 0, features);
    }

    // Written by the plug-in through the connected port. The start value is no possible latency,
    // so the first runUntilLatency() runs at least one block.
    float latency = -1.0f;

private:
    // A queued parameter change. The ID comes without the URI prefix, and the type is the URI of
    // an atom type.
    struct Message
    {
        std::string parameterID;
        std::string type;
        double value;
    };

    void connect (const char* symbol, void* data)
    {
        // Ports are found by symbol, so a different port order in the bundle does not break the
        // test.
        auto* node = lilv_new_string (world.world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (world.plugin, node);
        lilv_node_free (node);
        // Fatal assertions return from the function around them and so need one that returns void;
        // a constructor cannot hold them. The constructor carries on after a failure, but the test
        // is marked as failed.
        ASSERT_NE (port, nullptr) << symbol;
        lilv_instance_connect_port (instance, lilv_port_get_index (world.plugin, port), data);
    }

    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    World& world;
    UridMap urids;
    int32_t maxBlockLength = blockLength;
    // The second entry stays all zero and ends the list.
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    // A feature without data: its presence alone promises that no block is longer than the maximum
    // in the options.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
    LilvInstance* instance = nullptr;
    std::vector<float> audio[4];
    // 64-bit elements because atoms have to start on 8-byte boundaries.
    std::vector<uint64_t> input = std::vector<uint64_t> (8192), output = std::vector<uint64_t> (8192);
    float freeWheeling = 0.0f, enabled = 1.0f;
    LV2_Atom_Forge forge {};
    std::vector<Message> pending;
    int64_t position = 0;
};

/** The latency our own processor reports at an oversampling order and path. */
int expectedLatency (int order, bool linearPhase)
{
    // A fresh processor for each call, so the tests need no latencies written down and follow the
    // processor when its filters change. The order is the base-2 logarithm of the factor: 3 stands
    // for 8x.
    WavelithAudioProcessor processor;
    auto& state = *processor.parameters.valueTreeState;
    state.getParameter ("Oversampling")->setValueNotifyingHost (state.getParameter ("Oversampling")->convertTo0to1 ((float) order));
    state.getParameter ("Linear-Phase-Oversampling")->setValueNotifyingHost (linearPhase ? 1.0f : 0.0f);
    return processor.getLatencySamples();
}

/** Every parameter's plain value, by ID. */
std::map<std::string, float> plainValues (juce::AudioProcessor& processor)
{
    std::map<std::string, float> values;

    // Parameters without a range are left out. The values are in plain units, as the LV2 side
    // tells them, so the map can be compared directly with the one from run().
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID().toStdString()] = ranged->convertFrom0to1 (ranged->getValue());

    return values;
}
} // namespace

TEST (Lv2Bundle, MetadataPassesTheSchemaValidatorAndReadsAsWritten)
{
    World world;
    ASSERT_NE (world.plugin, nullptr) << "lilv finds " << pluginUri << " in " << bundle.getFullPathName();
    EXPECT_TRUE (lilv_plugin_verify (world.plugin));
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (world.plugin))), LV2_CORE__DistortionPlugin);

    auto* email = lilv_plugin_get_author_email (world.plugin);
    ASSERT_NE (email, nullptr);
    // The metadata gives the address as a mailto URI.
    EXPECT_EQ (std::string (lilv_node_as_uri (email)), std::string ("mailto:") + WAVELITH_COMPANY_EMAIL);
    lilv_node_free (email);

    // The LV2 schemas, then the bundle: the validator reads them all as one graph.
    juce::StringArray command { "sord_validate" };

    for (const auto& schema : juce::File ("/usr/lib/lv2").findChildFiles (juce::File::findFiles, true, "*.ttl"))
        command.add (schema.getFullPathName());

    for (const auto* name : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        command.add (bundle.getChildFile (name).getFullPathName());

    juce::ChildProcess validator;
    ASSERT_TRUE (validator.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto report = validator.readAllProcessOutput();
    // Judged by the printed summary, so a validator that could not run fails the test as well.
    EXPECT_TRUE (report.contains ("Found 0 errors")) << report;
}

TEST (Lv2Bundle, ScalePointsLieInTheirRangeAndSelectTheNamedSetting)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    const auto parameters = world.parameters();
    EXPECT_EQ (parameters.size(), 166u);

    int choices = 0, switches = 0;

    for (const auto& [id, property] : parameters)
    {
        const auto points = world.scalePoints (property);
        const auto minimum = world.number (property, LV2_CORE__minimum);
        const auto maximum = world.number (property, LV2_CORE__maximum);
        const auto type = world.range (property);

        if (points.empty())
        {
            // A parameter without scale points has to be a plain float; a switch or choice that
            // lost its points is caught here.
            EXPECT_EQ (type, LV2_ATOM__Float) << id;
            continue;
        }

        EXPECT_TRUE (type == LV2_ATOM__Int || type == LV2_ATOM__Bool) << id << ": " << type;
        (type == LV2_ATOM__Bool ? switches : choices) += 1;
        // Both ends count: a switch from 0 to 1 needs 1 - 0 + 1 = 2 points.
        EXPECT_EQ ((float) points.size(), maximum - minimum + 1.0f) << id << ": one point per setting";

        for (const auto& [label, value] : points)
            EXPECT_TRUE (value >= minimum && value <= maximum) << id << " \"" << label << "\" at " << value;
    }

    EXPECT_EQ (choices, 1) << "Oversampling";
    // Mid-Side, linear phase, the two symmetries, four links, and each knot's enable and link switches.
    EXPECT_EQ (switches, 1 + 1 + 2 + 4 + 2 * 15);

    // Each point of "Oversampling", sent as a host sends it with linear phase on, selects its factor.
    Instance instance (world);
    ASSERT_TRUE (instance.isValid());
    // Only queued here; it goes out in the first block that runUntilLatency() runs, together with
    // the first oversampling value.
    instance.set ("Linear-Phase-Oversampling", LV2_ATOM__Bool, 1.0);

    for (const auto& [label, value] : world.scalePoints (parameters.at ("Oversampling")))
    {
        // The expected order comes from the label and the value sent from the scale point, so a
        // label attached to the wrong value shows up. A label beginning with 8 gives log2 (8) = 3.
        const auto order = juce::roundToInt (std::log2 (juce::String (label).getIntValue()));
        instance.set ("Oversampling", LV2_ATOM__Int, value);
        EXPECT_EQ (instance.runUntilLatency ((float) expectedLatency (order, true)), (float) expectedLatency (order, true)) << label;
    }

    EXPECT_NE (expectedLatency (3, true), expectedLatency (1, true)) << "the check tells 8x from 2x";
}

TEST (Lv2Bundle, HostIsToldEveryValueAfterInstantiationAndAfterAStateRestore)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    WavelithAudioProcessor defaults;

    Instance source (world);
    ASSERT_TRUE (source.isValid());
    // An exact comparison of whole maps: a missing, extra or differing parameter fails it.
    EXPECT_EQ (source.run(), plainValues (defaults)) << "every default, in the first block";

    source.set ("Oversampling", LV2_ATOM__Int, 3.0);
    source.set ("Linear-Phase-Oversampling", LV2_ATOM__Bool, 1.0);
    source.set ("Input-Gain_ch0", LV2_ATOM__Float, 12.0);
    source.set ("Mid-Side", LV2_ATOM__Bool, 1.0);
    // Delivers the four queued changes; a state saved before this block would not hold them.
    source.run();
    auto saved = source.save();
    ASSERT_FALSE (saved.empty());

    {
        Instance probe (world);
        ASSERT_TRUE (probe.isValid());
        // Takes up the report of defaults that follows instantiation, so that what the next block
        // tells comes from the restore.
        probe.run();
        ASSERT_EQ (probe.restore (saved), LV2_STATE_SUCCESS);
        const auto told = probe.run();
        ASSERT_EQ (told.size(), 166u) << "every parameter, also those the state leaves at their defaults";
        EXPECT_FLOAT_EQ (told.at ("Oversampling"), 3.0f);
        EXPECT_FLOAT_EQ (told.at ("Linear-Phase-Oversampling"), 1.0f);
        EXPECT_FLOAT_EQ (told.at ("Input-Gain_ch0"), 12.0f);
        EXPECT_FLOAT_EQ (told.at ("Mid-Side"), 1.0f);
        // Never set on the source, so this is a default that has to be told along with the changed
        // values.
        EXPECT_FLOAT_EQ (told.at ("Wet_ch0"), 100.0f);
        // The values are told at once, but the latency follows only when the message thread has
        // reconfigured the plug-in, hence the wait.
        EXPECT_EQ (probe.runUntilLatency ((float) expectedLatency (3, true)), (float) expectedLatency (3, true))
            << "the audio follows the restored state";
    }
}
