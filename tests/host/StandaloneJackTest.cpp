// The Standalone in a JACK graph, as a Linux musician runs it: a dummy JACK server of the test's
// own, the app set to JACK in the settings file it wrote itself (whatever its name), and a tone
// from a JACK client of the test through the app's ports and back.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
constexpr double sampleRate = 48000.0;

// Audio through JACK with ALSA-like defaults: the framework's JACK device, with the app's input
// not muted (it is by default, against feedback through a microphone).
constexpr auto jackSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
)";

//==============================================================================
// A child process with its pid, so that it can be stopped as a user stops it (a signal the
// program handles: it cleans up and saves), and killed if it does not go.
struct SpawnedProcess
{
    explicit SpawnedProcess (std::vector<std::string> arguments, std::vector<std::string> environment = {})
        : name (arguments.front())
    {
        std::vector<char*> argv, envp;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        // The test's own environment, with the given variables in place of their values there.
        const auto nameOf = [] (std::string_view variable) { return variable.substr (0, variable.find ('=')); };
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (std::none_of (environment.begin(), environment.end(), [&] (const auto& given) { return nameOf (given) == nameOf (*variable); }))
                envp.push_back (*variable);
        for (auto& variable : environment)
            envp.push_back (variable.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        started = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~SpawnedProcess()
    {
        stop (SIGTERM);
        log.deleteFile();
    }

    /** What the process has printed so far and how it ended, for a failure's message. */
    juce::String output() const
    {
        return "\n--- " + name + " (" + ending + "):\n" + log.loadFileAsString().getLastCharacters (4000);
    }

    /** Sends the signal and waits up to 5 s for the process to end, then kills it. */
    void stop (int signal)
    {
        if (! started)
            return;

        started = false;
        kill (pid, signal);

        for (int i = 0; i < 50; ++i, juce::Thread::sleep (100))
        {
            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                ending = WIFEXITED (status) ? "exit code " + juce::String (WEXITSTATUS (status))
                                            : "ended by signal " + juce::String (WTERMSIG (status));
                return;
            }
        }

        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        ending = "did not end within 5 s, killed";
    }

    juce::String name, ending = "running";
    juce::File log = juce::File::createTempFile ("spawned.log");
    pid_t pid = 0;
    bool started = false;
};

// jackd with the dummy driver under a name of its own: every JACK client of this process and its
// children finds it through JACK_DEFAULT_SERVER, and no other server is disturbed.
struct DummyJackServer
{
    static juce::String uniqueName()
    {
        const auto name = "wavelith-test-" + juce::String::toHexString (juce::Random().nextInt64());
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        return name;
    }

    juce::String name = uniqueName();
    SpawnedProcess process { { "jackd", "-n", name.toStdString(), "--no-realtime", "-d", "dummy",
                               "-r", juce::String ((int) sampleRate).toStdString(), "-p", "256" } };
};

//==============================================================================
// A JACK client that plays a sine on "tone" and measures the power of what arrives on "back".
struct ToneClient
{
    ToneClient()
    {
        // The server needs a moment before it takes clients.
        for (int i = 0; i < 100 && client == nullptr; ++i)
        {
            client = jack_client_open ("wavelith-test", JackNoStartServer, nullptr);

            if (client == nullptr)
                juce::Thread::sleep (50);
        }

        if (client == nullptr)
            return;

        tone = jack_port_register (client, "tone", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        back = jack_port_register (client, "back", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        active = tone != nullptr && back != nullptr && jack_activate (client) == 0;
    }

    ~ToneClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    static int process (jack_nframes_t frames, void* self)
    {
        auto& c = *static_cast<ToneClient*> (self);
        auto* out = static_cast<float*> (jack_port_get_buffer (c.tone, frames));
        auto* in = static_cast<const float*> (jack_port_get_buffer (c.back, frames));
        auto sum = 0.0;

        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            out[i] = (float) (amplitude * std::sin (c.phase));
            c.phase = std::fmod (c.phase + 2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate,
                                 2.0 * juce::MathConstants<double>::pi);
            sum += (double) in[i] * in[i];
        }

        c.sumOfSquares.store (c.sumOfSquares.load() + sum);
        c.count.store (c.count.load() + frames);
        return 0;
    }

    bool hasPort (const char* port) const { return jack_port_by_name (client, port) != nullptr; }

    /** True once the two ports are connected, by this call or an earlier one. */
    bool connect (const juce::String& from, const juce::String& to)
    {
        const auto result = jack_connect (client, from.toRawUTF8(), to.toRawUTF8());
        return result == 0 || result == EEXIST;
    }

    /** The RMS level that arrived on "back" over about the given time. */
    double measureRms (int milliseconds)
    {
        const auto sum0 = sumOfSquares.load();
        const auto count0 = count.load();
        juce::Thread::sleep (milliseconds);
        const auto frames = count.load() - count0;
        return frames > 0 ? std::sqrt ((sumOfSquares.load() - sum0) / (double) frames) : -1.0;
    }

    static constexpr double amplitude = 0.25;

    jack_client_t* client = nullptr;
    jack_port_t* tone = nullptr;
    jack_port_t* back = nullptr;
    bool active = false;
    double phase = 0.0; // the process thread's only
    std::atomic<double> sumOfSquares { 0.0 };
    std::atomic<long> count { 0 };
};

//==============================================================================
// A home folder of the app's own, removed when the test ends.
struct AppHome
{
    AppHome() { folder.createDirectory(); }
    ~AppHome() { folder.deleteRecursively(); }

    std::unique_ptr<SpawnedProcess> start() const
    {
        return std::make_unique<SpawnedProcess> (std::vector<std::string> { WAVELITH_STANDALONE_APP },
                                                 std::vector<std::string> { "HOME=" + folder.getFullPathName().toStdString() });
    }

    juce::Array<juce::File> settingsFiles() const
    {
        return folder.getChildFile (".config").findChildFiles (juce::File::findFiles, false, "*.settings");
    }

    juce::File folder = juce::File::createTempFile ("standalone-jack-home");
};

template <typename Condition>
bool waitFor (Condition&& condition, int timeoutMilliseconds)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
         juce::Time::getMillisecondCounter() < end; juce::Thread::sleep (50))
        if (condition())
            return true;

    return condition();
}
} // namespace

//==============================================================================
TEST (StandaloneJack, JoinsTheGraphAsWavelithAndPassesAToneThroughItsPorts)
{
    DummyJackServer server;
    ASSERT_TRUE (server.process.started) << "jackd (Debian's jackd2) is needed";

    ToneClient client;
    ASSERT_TRUE (client.active) << "no dummy JACK server " << server.name;

    // A first run writes the app's settings file on its way out (SIGINT is a quit to it); the
    // second reads it back, set to JACK and with the input on.
    AppHome home;
    juce::String firstRunOutput;
    {
        auto firstRun = home.start();
        ASSERT_TRUE (firstRun->started);
        waitFor ([&] { return client.hasPort ("Wavelith:out_2"); }, 5000);
        firstRun->stop (SIGINT);
        firstRunOutput = firstRun->output();
    }

    // Until the server has dropped the first client, a new one would be renamed "Wavelith-01".
    ASSERT_TRUE (waitFor ([&] { return ! client.hasPort ("Wavelith:out_2"); }, 5000));

    const auto settings = home.settingsFiles();
    ASSERT_EQ (settings.size(), 1) << "the Standalone wrote no settings file" << firstRunOutput << server.process.output();
    ASSERT_TRUE (settings.getFirst().replaceWithText (jackSettings));

    auto app = home.start();
    ASSERT_TRUE (app->started);

    // The framework's JACK device opened as the client "Wavelith", with the stereo buses' ports.
    ASSERT_TRUE (waitFor ([&] { return client.hasPort ("Wavelith:out_2"); }, 20000))
        << "the Standalone did not join the JACK graph" << app->output() << server.process.output();

    for (auto* port : { "Wavelith:in_1", "Wavelith:in_2", "Wavelith:out_1", "Wavelith:out_2" })
        EXPECT_TRUE (client.hasPort (port)) << port;

    // The framework's device registers its ports when it is made and activates its client only
    // when it opens; until then the server refuses to connect them, as it would a patchbay.
    ASSERT_TRUE (waitFor ([&]
                          {
                              return client.connect ("wavelith-test:tone", "Wavelith:in_1")
                                     && client.connect ("wavelith-test:tone", "Wavelith:in_2")
                                     && client.connect ("Wavelith:out_1", "wavelith-test:back");
                          },
                          10000))
        << "the Standalone's client never became active" << app->output() << server.process.output();

    // The default curve is the identity: what comes back is the tone at its own level (after
    // the gains' first glide and a period or two of JACK's latency).
    const auto expected = ToneClient::amplitude / std::sqrt (2.0);
    EXPECT_TRUE (waitFor ([&] { return std::abs (client.measureRms (200) - expected) < 0.05 * expected; }, 10000))
        << "level back " << client.measureRms (200) << ", sent " << expected << app->output() << server.process.output();
}
