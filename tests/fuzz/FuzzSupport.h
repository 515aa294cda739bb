#pragma once

// What every fuzz target shares: the framework initialised once for the whole run, on the
// fuzzer's thread, which therefore is the message thread (as in a host).

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace wavelith::fuzz
{
inline void initialiseFramework()
{
    // Deliberately never destroyed: libFuzzer exits from inside its loop.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
}

/** A broken promise of ours: report it the way a sanitizer does, so that the fuzzer stops. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
} // namespace wavelith::fuzz
