// Preset files come from outside (shared by other users, edited by hand, damaged in transit).
// Whatever the bytes: no crash, a refused file comes with a reason and changes nothing, a taken
// one keeps every parameter in its range, and what it leaves saves and loads back alike.

#include "FuzzSupport.h"
#include "presets/PresetApplication.h"
#include "presets/PresetFile.h"
#include "processor/WavelithAudioProcessor.h"

#include <vector>

using namespace wavelith;

namespace
{
WavelithAudioProcessor* processor = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = &wavelith::fuzz::sharedProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) wavelith::PresetFile::maxFileSize)
        return 0;

    // Each input starts from wherever the last one left the processor, as in a long session.
    const auto before = wavelith::fuzz::parameterValues (*processor);
    const auto nameBefore = wavelith::getCurrentPresetName (*processor);

    // An exact copy on the heap: the sanitizer sees any read past the file's bytes.
    const juce::MemoryBlock file (data, size);
    juce::String error;
    const auto preset = wavelith::PresetFile::fromBytes (file.getData(), file.getSize(), error);

    if (! preset.has_value())
    {
        if (error.isEmpty())
            wavelith::fuzz::fail ("a refused preset gave no reason");

        if (wavelith::fuzz::parameterValues (*processor) != before || wavelith::getCurrentPresetName (*processor) != nameBefore)
            wavelith::fuzz::fail ("a refused preset changed the processor");

        return 0;
    }

    wavelith::applyPreset (*processor, *preset);
    const auto after = wavelith::fuzz::parameterValues (*processor);

    for (auto v : after)
        if (! (v >= 0.0f && v <= 1.0f))
            wavelith::fuzz::fail ("a parameter left its range");

    if (! wavelith::matchesPreset (*processor, *preset))
        wavelith::fuzz::fail ("a loaded preset does not match what it loaded");

    const auto saved = wavelith::PresetFile::toXml (wavelith::capturePreset (*processor, preset->name, preset->category))->toString();
    const auto again = wavelith::PresetFile::fromText (saved, error);

    if (! again.has_value())
        wavelith::fuzz::fail ("a saved preset was refused");

    wavelith::applyPreset (*processor, *again);

    if (wavelith::fuzz::parameterValues (*processor) != after || again->name != preset->name)
        wavelith::fuzz::fail ("a loaded preset did not save and load back alike");

    return 0;
}
