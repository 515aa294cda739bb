// Saved states come from outside (projects, presets, a host pasting another plug-in's data).
// Whatever the bytes: no crash, no read past the block, and either the whole state is taken or
// nothing changes; a taken state keeps every parameter and both A/B sets within range and saves
// and loads back alike.
//
// Built twice: as raw blocks, and (WAVELITH_FUZZ_XML) with the input taken as the XML text inside
// a well-formed envelope, so that mutated real states reach the parameter tree.

#include "FuzzSupport.h"
#include "processor/StateBlock.h"
#include "processor/WavelithAudioProcessor.h"

#include <vector>

using namespace wavelith;

namespace
{
WavelithAudioProcessor* processor = nullptr;

std::vector<float> values()
{
    auto result = wavelith::fuzz::parameterValues (*processor);

    // The A/B sets travel with the state too; their plain values are put on the same 0..1
    // scale (every range is linear), without clamping, so that one out of range shows.
    const auto& compared = processor->abComparison.getParameters();

    for (const auto slot : { ABComparison::Slot::a, ABComparison::Slot::b })
    {
        const auto set = processor->abComparison.getValues (slot);

        for (size_t i = 0; i < set.size(); ++i)
        {
            const auto& range = compared[i]->getNormalisableRange();
            result.push_back ((set[i] - range.start) / (range.end - range.start));
        }
    }

    result.push_back (processor->abComparison.getActiveSlot() == ABComparison::Slot::b ? 1.0f : 0.0f);
    return result;
}

#if WAVELITH_FUZZ_XML
juce::MemoryBlock envelope (const uint8_t* text, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}
#endif
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = &wavelith::fuzz::sharedProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;

    // Each input starts from wherever the last one left the processor, as in a long session.
    const auto before = values();

   #if WAVELITH_FUZZ_XML
    const auto block = envelope (data, size);
   #else
    // An exact copy on the heap: the sanitizer sees any read past the host's block.
    juce::MemoryBlock block (data, size);
   #endif

    const void* blockData = block.getData();
    const auto blockSize = (int) block.getSize();

    const auto xml = wavelith::parseStateBlock (blockData, blockSize);
    const auto isState = xml != nullptr && xml->hasTagName ("WAVELITH-PARAMETERS");

    processor->setStateInformation (blockData, blockSize);
    const auto after = values();

    if (! isState && after != before)
        wavelith::fuzz::fail ("a block that is not a state changed parameters");

    for (auto v : after)
        if (! (v >= 0.0f && v <= 1.0f))
            wavelith::fuzz::fail ("a parameter left its range");

    if (isState)
    {
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        processor->setStateInformation (saved.getData(), (int) saved.getSize());

        if (values() != after)
            wavelith::fuzz::fail ("a loaded state did not save and load back alike");
    }

    return 0;
}
