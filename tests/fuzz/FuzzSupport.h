#pragma once

// What every fuzz target shares: the framework initialised once for the whole run, on the
// fuzzer's thread, which therefore is the message thread (as in a host), and one processor that
// every input meets in whatever state the last one left it, as in a long session.

#include "processor/WavelithAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace wavelith::fuzz
{
inline void initialiseFramework()
{
    // Deliberately never destroyed: libFuzzer exits from inside its loop.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
}

/** Initialises the framework and creates the run's processor; for LLVMFuzzerInitialize. */
inline WavelithAudioProcessor& sharedProcessor()
{
    initialiseFramework();

    // Deliberately never destroyed, like the framework.
    static auto* processor = new WavelithAudioProcessor();
    return *processor;
}

/** Every parameter's normalised value, in host order. */
inline std::vector<float> parameterValues (const juce::AudioProcessor& processor)
{
    std::vector<float> result;

    for (auto* parameter : processor.getParameters())
        result.push_back (parameter->getValue());

    return result;
}

/** A broken promise of ours: report it the way a sanitizer does, so that the fuzzer stops. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
} // namespace wavelith::fuzz
