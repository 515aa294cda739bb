// How the cost per frame and the memory of one instance follow the block length a host prepares
// and hands over (16 to 65536 frames), on both oversampling paths at 8x and 32x.
//
// Every measurement runs in a process of its own, so that its peak resident memory is its own:
// the program starts itself with --measure, which prepares one instance for the block length,
// processes a few seconds of stereo at 48 kHz in blocks of that length and prints the time per
// frame, the peak memory and a checksum of every output sample.
//
// With --peer <program>, the same measurements of another build of this file run alternately
// with ours, repetition by repetition: built from the tree before chunking, that gives today's
// numbers beside ours in the same run, and the checksums tell whether the output is the same to
// the bit. The file builds against that tree too (it only uses the processor's host interface).
//
// Pin it to one core (taskset -c N); the children inherit the pinning.

#include "processor/WavelithAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace wavelith;

namespace
{
constexpr double sampleRate = 48000.0;

struct Configuration
{
    int blockLength;
    int order;
    bool linearPhase;
};

struct Measurement
{
    double nsPerFrame = 0.0;
    double peakMegabytes = 0.0;     // of the whole process
    double instanceMegabytes = 0.0; // what the peak grew by from just before the instance was made
    std::string checksum;
};

// The time this thread ran, not the time that passed: other processes on the core do not count.
double threadSeconds()
{
    timespec time {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &time);
    return (double) time.tv_sec + 1.0e-9 * (double) time.tv_nsec;
}

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0; // kB on Linux
}

void setPlain (WavelithAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.valueTreeState->getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Builds before chunking have no chunk length to set.
template <typename Processor>
auto setChunkLength (Processor& processor, int frames, int) -> decltype (processor.setMaximumChunkLength (frames), bool())
{
    processor.setMaximumChunkLength (frames);
    return true;
}

template <typename Processor>
bool setChunkLength (Processor&, int, long)
{
    return false;
}

// One second of a sine per channel with some noise, played in a loop: the same input in every
// build and at every block length.
std::vector<double> makeSource (int channel)
{
    std::vector<double> source ((size_t) sampleRate);
    juce::Random random (7 + channel);

    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.6 * std::sin (0.031 * (channel + 1) * (double) i) + 0.1 * (random.nextDouble() - 0.5);

    return source;
}

// --measure: one configuration in this process. Prints "ns_per_frame peak_MB instance_MB checksum".
int measure (const Configuration& configuration, double seconds, int chunkLength)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const std::vector<double> source[] = { makeSource (0), makeSource (1) };
    const auto baseline = peakResidentMegabytes();

    WavelithAudioProcessor processor;
    setPlain (processor, "Oversampling", (float) configuration.order);
    setPlain (processor, "Linear-Phase-Oversampling", configuration.linearPhase ? 1.0f : 0.0f);

    const auto& settings = processor.getWetOversampling().getSettings();

    if ((int) settings.order != configuration.order || settings.linearPhase != configuration.linearPhase)
    {
        std::cerr << "the oversampling did not take the configuration\n";
        return 1;
    }

    if (chunkLength > 0 && ! setChunkLength (processor, chunkLength, 0))
    {
        std::cerr << "this build has no chunk length to set\n";
        return 1;
    }

    const auto n = configuration.blockLength;
    processor.setRateAndBufferSizeDetails (sampleRate, n);
    processor.prepareToPlay (sampleRate, n);

    juce::AudioBuffer<double> buffer (2, n);
    juce::MidiBuffer midi;
    size_t position = 0;
    std::uint64_t checksum = 1469598103934665603ull; // FNV-1a over the output's bits

    const auto copyIn = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n;)
            {
                const auto from = (position + (size_t) i) % source[c].size();
                const auto count = std::min ((size_t) (n - i), source[c].size() - from);
                std::copy_n (source[c].data() + from, count, buffer.getWritePointer (c) + i);
                i += (int) count;
            }

        position += (size_t) n;
    };

    const auto addToChecksum = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const auto v = buffer.getSample (c, i);
                std::uint64_t bits;
                std::memcpy (&bits, &v, sizeof (bits));
                checksum = (checksum ^ bits) * 1099511628211ull;
            }
    };

    // Passes of whole blocks, at least one per pass, so that every block length processes about
    // the same number of frames: a warm-up, the timed passes, a last one. The output of the first
    // and the last goes into the checksum; the timed ones only copy the input in besides
    // processing, and are timed as a whole (a clock read per block would cost more than a
    // block of 16 frames). The fastest counts: on a shared machine the others were disturbed.
    constexpr int numTimedPasses = 5;
    const auto framesPerPass = std::max<std::int64_t> (1, (std::int64_t) (seconds / numTimedPasses * sampleRate) / n) * n;

    const auto checkedPass = [&]
    {
        for (std::int64_t done = 0; done < framesPerPass; done += n)
        {
            copyIn();
            processor.processBlock (buffer, midi);
            addToChecksum();
        }
    };

    checkedPass();
    auto fastest = std::numeric_limits<double>::max();

    for (int pass = 0; pass < numTimedPasses; ++pass)
    {
        const auto start = threadSeconds();

        for (std::int64_t done = 0; done < framesPerPass; done += n)
        {
            copyIn();
            processor.processBlock (buffer, midi);
        }

        fastest = std::min (fastest, threadSeconds() - start);
    }

    checkedPass();

    const auto peak = peakResidentMegabytes();
    std::printf ("%.4f %.2f %.2f %016llx\n", 1.0e9 * fastest / (double) framesPerPass, peak, peak - baseline,
                 (unsigned long long) checksum);
    return 0;
}

std::optional<Measurement> runChild (const juce::String& program, const Configuration& configuration, double seconds, int chunkLength)
{
    juce::StringArray arguments { program, "--measure", juce::String (configuration.blockLength), juce::String (configuration.order),
                                  configuration.linearPhase ? "1" : "0", juce::String (seconds), juce::String (chunkLength) };
    juce::ChildProcess child;

    if (! child.start (arguments, juce::ChildProcess::wantStdOut))
        return {};

    const auto output = child.readAllProcessOutput();

    if (! child.waitForProcessToFinish (600000) || child.getExitCode() != 0)
        return {};

    const auto fields = juce::StringArray::fromTokens (output.trim(), " ", "");

    if (fields.size() != 4)
        return {};

    return Measurement { fields[0].getDoubleValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue(), fields[3].toStdString() };
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

struct Summary
{
    double nsPerFrame, peak, instance, ratioToPeer;
    bool sameAsPeer, consistent;
    std::vector<double> times; // per repetition, for ratios within a repetition
};

int compare (const juce::String& self, const juce::String& peer, const std::vector<int>& blockLengths, double seconds,
             int repeats, int chunkLength)
{
    const bool withPeer = peer.isNotEmpty();
    std::vector<Configuration> configurations;

    for (const bool linearPhase : { false, true })
        for (const int order : { 3, 5 })
            for (const int blockLength : blockLengths)
                configurations.push_back ({ blockLength, order, linearPhase });

    std::printf ("Host block length against time per frame and peak memory, stereo at 48 kHz, default curve, fully wet.\n"
                 "\"now\" is this build%s; medians of %d repetitions%s.\n"
                 "time/@512: cost per frame against the cost at 512 in the same repetition, median over repetitions\n"
                 "(goal: 32 <= 1.15, 8192 and 32768 <= 1.05).\n"
                 "instance MB: how much the process peak grew from just before the instance was made.\n\n",
                 chunkLength > 0 ? (" with chunks of at most " + std::to_string (chunkLength)).c_str() : "",
                 repeats, withPeer ? ", \"today\" the peer build, run alternately with ours, ratio = median of per-repetition ratios" : "");

    std::printf ("%-14s %6s | %9s %9s %9s | %9s %9s | %9s %9s | %9s %9s | %s\n", "path", "block", "ns/frame", withPeer ? "today" : "",
                 withPeer ? "now/today" : "", "time/@512", withPeer ? "today" : "", "peak MB", withPeer ? "today" : "", "inst. MB",
                 withPeer ? "today" : "", withPeer ? "same output" : "");

    // Every repetition runs every configuration, so that the blocks a ratio compares ran close
    // together in time: on a shared machine the load drifts over minutes.
    std::vector<std::vector<Measurement>> a (configurations.size()), b (configurations.size());

    for (int r = 0; r < repeats; ++r)
    {
        for (size_t k = 0; k < configurations.size(); ++k)
        {
            const auto& configuration = configurations[k];
            // A second try for each: on a shared machine a child failed once in a few hundred runs.
            auto mine = runChild (self, configuration, seconds, chunkLength);

            if (! mine.has_value())
                mine = runChild (self, configuration, seconds, chunkLength);

            auto other = withPeer ? runChild (peer, configuration, seconds, 0) : std::optional<Measurement> (Measurement {});

            if (! other.has_value())
                other = runChild (peer, configuration, seconds, 0);

            if (! mine.has_value() || ! other.has_value())
            {
                std::fprintf (stderr, "a measurement failed (block %d, order %d, %s)\n", configuration.blockLength,
                              configuration.order, configuration.linearPhase ? "linear" : "minimum");
                return 1;
            }

            a[k].push_back (*mine);
            b[k].push_back (*other);
        }
    }

    std::map<std::pair<int, bool>, std::map<int, Summary>> ours, theirs;
    bool failed = false;

    for (size_t k = 0; k < configurations.size(); ++k)
    {
        const auto& configuration = configurations[k];
        std::vector<double> ratios;

        if (withPeer)
            for (int r = 0; r < repeats; ++r)
                ratios.push_back (a[k][(size_t) r].nsPerFrame / b[k][(size_t) r].nsPerFrame);

        const auto summarise = [] (const std::vector<Measurement>& m, double ratio, const std::string& peerChecksum)
        {
            std::vector<double> t, p, i;

            for (const auto& x : m)
            {
                t.push_back (x.nsPerFrame);
                p.push_back (x.peakMegabytes);
                i.push_back (x.instanceMegabytes);
            }

            const auto consistent = std::all_of (m.begin(), m.end(), [&] (const Measurement& x) { return x.checksum == m.front().checksum; });
            return Summary { median (t), median (p), median (i), ratio, m.front().checksum == peerChecksum, consistent, t };
        };

        const auto key = std::make_pair (configuration.order, configuration.linearPhase);
        const auto mine = summarise (a[k], median (ratios), b[k].front().checksum);
        ours[key][configuration.blockLength] = mine;
        theirs[key][configuration.blockLength] = summarise (b[k], 0.0, a[k].front().checksum);
        failed = failed || ! mine.consistent || (withPeer && ! mine.sameAsPeer);
    }

    // The median over repetitions of a block's time against the time at 512 in the same one.
    const auto relativeTo512 = [] (const std::map<int, Summary>& rows, const Summary& row)
    {
        if (rows.count (512) == 0)
            return 0.0;

        const auto& reference = rows.at (512).times;
        std::vector<double> ratios;

        for (size_t r = 0; r < row.times.size() && r < reference.size(); ++r)
            if (reference[r] > 0.0)
                ratios.push_back (row.times[r] / reference[r]);

        return median (ratios);
    };

    // The table, with the ratios to the block of 512 once all of a path's blocks are measured.
    for (const auto& [key, rows] : ours)
    {
        const auto path = std::string (key.second ? "linear " : "minimum ") + std::to_string (1 << key.first) + "x";
        for (const auto& [blockLength, row] : rows)
        {
            const auto& peerRow = theirs[key][blockLength];
            const auto goal = blockLength == 32 ? " (1.15)" : blockLength == 8192 || blockLength == 32768 ? " (1.05)" : "";
            const auto relative = relativeTo512 (rows, row);
            const auto peerRelative = relativeTo512 (theirs[key], peerRow);

            if (withPeer)
                std::printf ("%-14s %6d | %9.2f %9.2f %9.3f | %6.3f%-7s %5.3f | %9.1f %9.1f | %9.1f %9.1f | %s\n", path.c_str(), blockLength,
                             row.nsPerFrame, peerRow.nsPerFrame, row.ratioToPeer, relative, goal, peerRelative, row.peak, peerRow.peak,
                             row.instance, peerRow.instance, row.sameAsPeer ? "yes" : "NO");
            else
                std::printf ("%-14s %6d | %9.2f %9s %9s | %6.3f%-7s %5s | %9.1f %9s | %9.1f %9s |\n", path.c_str(), blockLength,
                             row.nsPerFrame, "", "", relative, goal, "", row.peak, "", row.instance, "");

            if (! row.consistent)
                std::printf ("    the output differed between repetitions\n");
        }

        if (rows.count (512) != 0 && rows.count (65536) != 0)
            std::printf ("%-14s instance at 65536 minus at 512: %.1f MB now%s (goal: at most 16 MB)\n\n", path.c_str(),
                         rows.at (65536).instance - rows.at (512).instance,
                         withPeer ? (", " + std::to_string ((int) (theirs[key].at (65536).instance - theirs[key].at (512).instance)) + " MB today").c_str() : "");
        else
            std::printf ("\n");
    }

    return failed ? 1 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto argument = [&] (int i) { return i < argc ? juce::String (argv[i]) : juce::String(); };

    if (argument (1) == "--measure")
        return measure ({ argument (2).getIntValue(), argument (3).getIntValue(), argument (4) == "1" }, argument (5).getDoubleValue(),
                        argument (6).getIntValue());

    juce::String peer;
    double seconds = 3.0;
    int repeats = 3, chunkLength = 0;
    std::vector<int> blockLengths { 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536 };

    for (int i = 1; i < argc; ++i)
    {
        const auto name = argument (i);

        if (name == "--peer" && i + 1 < argc)
            peer = juce::File::getCurrentWorkingDirectory().getChildFile (argument (++i)).getFullPathName();
        else if (name == "--seconds" && i + 1 < argc)
            seconds = juce::jmax (0.1, argument (++i).getDoubleValue());
        else if (name == "--repeats" && i + 1 < argc)
            repeats = juce::jmax (1, argument (++i).getIntValue());
        else if (name == "--chunk" && i + 1 < argc)
            chunkLength = juce::jmax (1, argument (++i).getIntValue());
        else if (name == "--blocks" && i + 1 < argc)
        {
            blockLengths.clear();

            for (const auto& token : juce::StringArray::fromTokens (argument (++i), ",", ""))
                blockLengths.push_back (juce::jlimit (1, 1 << 20, token.getIntValue()));
        }
        else
        {
            std::printf ("usage: %s [--peer <other build of this program>] [--seconds <audio per measurement, 3>] [--repeats <3>]\n"
                         "       [--blocks <n,n,...>] [--chunk <most frames per engine call, this build only>]\n",
                         argv[0]);
            return name == "--help" || name == "-h" ? 0 : 2;
        }
    }

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    return compare (self, peer, blockLengths, seconds, repeats, chunkLength);
}
