// The A/B sets in the saved state: both survive saving and loading, states saved before the
// comparison existed load and save back unchanged, and whatever the saved child holds loads to
// a defined pair of sets.

#include "parameters/PlainParameterValue.h"
#include "processor/WavelithAudioProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wavelith;

namespace
{
using Slot = ABComparison::Slot;

// Takes a plain value, such as 25.0 for Wet, not the normalised 0 to 1. The id must name an
// existing parameter, because the pointer from the lookup is dereferenced at once.
void set (WavelithAudioProcessor& processor, const juce::String& id, float plainValue)
{
    wavelith::setPlainValueAsGesture (*processor.parameters.valueTreeState->getParameter (id), plainValue);
}

float plain (WavelithAudioProcessor& processor, const juce::String& id)
{
    return wavelith::readPlainValue (*processor.parameters.valueTreeState->getParameter (id));
}

juce::MemoryBlock save (WavelithAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (WavelithAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Builds a saved block by hand around any XML, so a test can load text that saving would not
// produce. The layout is a four-byte mark, the length of the text in UTF-8 bytes, the text, and a
// closing zero byte that the length does not count.
juce::MemoryBlock envelope (const juce::String& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out << xmlText;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The value of one parameter in a set.
float valueIn (WavelithAudioProcessor& processor, Slot slot, const juce::String& id)
{
    // The two lists run in parallel: the value at index i belongs to the parameter at index i, so
    // a parameter's id leads to its value in either set.
    const auto& parameters = processor.abComparison.getParameters();
    const auto values = processor.abComparison.getValues (slot);

    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->paramID == id)
            return values[i];

    // A missing id is recorded as a failure and the test goes on with 0. The fatal ASSERT macros
    // cannot be used here, because they return without a value.
    ADD_FAILURE() << id << " is not in the sets";
    return 0.0f;
}

//==============================================================================
TEST (ABComparisonState, BothSetsSurviveSavingAndLoading)
{
    WavelithAudioProcessor source;
    set (source, "Y_k8_ch0", 0.3125f);
    set (source, "X_k8_ch0", 0.1234567f);
    set (source, "Oversampling", 2.0f);
    // The value is read back because 0.1234567 is not a multiple of 0.0001, so comparing with the
    // literal later would fail.
    const auto xInA = plain (source, "X_k8_ch0"); // on the parameter's 0.0001 grid
    // Everything set so far belongs to A, and what follows goes to B only. That is why A still has
    // Wet_ch1 at 100 further down, while B has it at 25.
    source.abComparison.switchTo (Slot::b);
    set (source, "Wet_ch1", 25.0f);
    set (source, "enabled_k1", 1.0f);

    WavelithAudioProcessor restored;
    // The save happens with B active, so the parameters themselves carry B and the values of A can
    // only come back through the child.
    load (restored, save (source));

    EXPECT_EQ (restored.abComparison.getActiveSlot(), Slot::b);
    EXPECT_EQ (restored.abComparison.getValues (Slot::a), source.abComparison.getValues (Slot::a));
    EXPECT_EQ (restored.abComparison.getValues (Slot::b), source.abComparison.getValues (Slot::b));
    // Oversampling was set to 2 before the switch to B and is still 2 here and after switching
    // back to A: it is not part of either set.
    EXPECT_EQ (plain (restored, "Oversampling"), 2.0f);

    restored.abComparison.switchTo (Slot::a);
    EXPECT_EQ (plain (restored, "X_k8_ch0"), xInA);
    EXPECT_EQ (plain (restored, "Wet_ch1"), 100.0f);
    EXPECT_EQ (plain (restored, "Oversampling"), 2.0f) << "the session's";

    // The child lives in the saved block only: the restored tree does not carry it along.
    EXPECT_FALSE (restored.parameters.valueTreeState->copyState().getChildWithName (ABComparison::stateType).isValid());
}

TEST (ABComparisonState, StatesSavedBeforeTheComparisonLoadAndSaveBackUnchanged)
{
    juce::Array<juce::File> states;
    juce::File (WAVELITH_GOLDEN_DIR).findChildFiles (states, juce::File::findFiles, false, "*.state");
    // findChildFiles adds to the array, so the states of both folders end up in one list.
    juce::File (WAVELITH_GOLDEN_DIR).getSiblingFile ("fuzz/corpus/state").findChildFiles (states, juce::File::findFiles, false, "*.state");
    // Without this minimum, a wrong or empty folder would leave the loop nothing to check and the
    // test would pass.
    ASSERT_GE (states.size(), 8);

    for (const auto& file : states)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));

        // The block is searched as a string of explicit size because it contains zero bytes, for
        // instance in the length field, where a plain C string would end before the XML.
        if (std::string (static_cast<const char*> (block.getData()), block.getSize()).find ("AB-COMPARISON") != std::string::npos)
            continue; // a seed made for the comparison

        WavelithAudioProcessor processor;
        // Starting on B makes the next check meaningful: a load that left the active set alone
        // would otherwise pass, as a new processor could already be on A.
        processor.abComparison.switchTo (Slot::b); // whatever the sets held before, the state decides
        load (processor, block);

        EXPECT_EQ (processor.abComparison.getActiveSlot(), Slot::a) << file.getFileName();
        EXPECT_EQ (processor.abComparison.getValues (Slot::a), processor.abComparison.getValues (Slot::b)) << file.getFileName();
        // For the bytes to match, saving must leave the child out when A is active and both sets
        // are equal. Writing it regardless would change every older session on its first save.
        EXPECT_EQ (save (processor), block) << file.getFileName() << " saves back byte for byte";
        EXPECT_FALSE (processor.editHistory.canUndo());
    }
}

// The table fixes how each entry of the child is read. Values are clamped and snapped like the
// parameter's own, so 1e9 becomes 100, -inf becomes -48 and 70.4 becomes 70. A missing, unreadable
// or unknown entry leaves the inactive set with the parameter's value, here 30 for Wet_ch0. Of
// repeated ids, and of repeated children, the first counts.
TEST (ABComparisonState, WhateverTheChildHoldsLoadsToDefinedSets)
{
    struct Case
    {
        const char* name;
        const char* child;
        // Only "B" selects B; a missing attribute or another text such as "C" selects A.
        Slot active;
        float wet, inputGain; // "Wet_ch0" and "Input-Gain_ch0" of the inactive set
    };

    // The parameters themselves hold Wet_ch0 = 30 and Input-Gain_ch0 = 0 in every case.
    const Case cases[] = {
        { "no child", "", Slot::a, 30.0f, 0.0f },
        { "the saved form", R"(<AB-COMPARISON active="B"><PARAM id="Wet_ch0" value="70.0"/><PARAM id="Input-Gain_ch0" value="-3.5"/></AB-COMPARISON>)", Slot::b, 70.0f, -3.5f },
        { "no active set", R"(<AB-COMPARISON><PARAM id="Wet_ch0" value="70.0"/></AB-COMPARISON>)", Slot::a, 70.0f, 0.0f },
        { "an unknown active set", R"(<AB-COMPARISON active="C"/>)", Slot::a, 30.0f, 0.0f },
        { "out of range", R"(<AB-COMPARISON><PARAM id="Wet_ch0" value="1e9"/><PARAM id="Input-Gain_ch0" value="-inf"/></AB-COMPARISON>)", Slot::a, 100.0f, -48.0f },
        { "between steps", R"(<AB-COMPARISON><PARAM id="Wet_ch0" value="70.4"/><PARAM id="Input-Gain_ch0" value="1.004"/></AB-COMPARISON>)", Slot::a, 70.0f, 1.0f },
        { "not a number", R"(<AB-COMPARISON><PARAM id="Wet_ch0" value="nan"/><PARAM id="Input-Gain_ch0"/></AB-COMPARISON>)", Slot::a, 30.0f, 0.0f },
        { "repeated ids", R"(<AB-COMPARISON><PARAM id="Wet_ch0" value="10"/><PARAM id="Wet_ch0" value="90"/></AB-COMPARISON>)", Slot::a, 10.0f, 0.0f },
        { "unknown and session ids", R"(<AB-COMPARISON><PARAM id="Nothing" value="1"/><PARAM id="Oversampling" value="5"/></AB-COMPARISON>)", Slot::a, 30.0f, 0.0f },
        { "other children", R"(<AB-COMPARISON><OTHER id="Wet_ch0" value="10"/><PARAM id="Wet_ch0" value="20"><PARAM id="Wet_ch0" value="40"/></PARAM></AB-COMPARISON>)", Slot::a, 20.0f, 0.0f },
        { "two children", R"(<AB-COMPARISON><PARAM id="Wet_ch0" value="10"/></AB-COMPARISON><AB-COMPARISON active="B"/>)", Slot::a, 10.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        WavelithAudioProcessor processor;
        // Only Wet_ch0 has an entry of its own, so the other parameters load at their defaults.
        // The child's text is placed after it, inside the root element.
        load (processor, envelope (juce::String (R"(<?xml version="1.0" encoding="UTF-8"?><WAVELITH-PARAMETERS>)")
                                   + R"(<PARAM id="Wet_ch0" value="30.0"/>)" + c.child + "</WAVELITH-PARAMETERS>"));

        // This holds even with active="B": the active set is whatever the parameters hold, and the
        // child's entries describe the other set. In "the saved form" B is therefore 30 and A is
        // 70.
        EXPECT_EQ (plain (processor, "Wet_ch0"), 30.0f) << c.name << ": the child never touches the parameters";
        // The case with session ids asks for Oversampling 5 inside the child, which must have no
        // effect.
        EXPECT_EQ (plain (processor, "Oversampling"), 0.0f) << c.name;
        EXPECT_EQ (processor.abComparison.getActiveSlot(), c.active) << c.name;

        const auto inactive = c.active == Slot::a ? Slot::b : Slot::a;
        EXPECT_EQ (valueIn (processor, inactive, "Wet_ch0"), c.wet) << c.name;
        EXPECT_NEAR (valueIn (processor, inactive, "Input-Gain_ch0"), c.inputGain, 1.0e-5f) << c.name;

        // Whatever was loaded saves and loads back alike.
        WavelithAudioProcessor again;
        // A second processor loads what the first one saved, so odd input has to settle in one
        // pass: the 70.4 that became 70 must stay 70.
        load (again, save (processor));
        EXPECT_EQ (again.abComparison.getActiveSlot(), processor.abComparison.getActiveSlot()) << c.name;
        EXPECT_EQ (again.abComparison.getValues (Slot::a), processor.abComparison.getValues (Slot::a)) << c.name;
        EXPECT_EQ (again.abComparison.getValues (Slot::b), processor.abComparison.getValues (Slot::b)) << c.name;

        // Switching brings the child's values in, exactly as the set holds them.
        const auto held = processor.abComparison.getValues (inactive);
        // The held values were copied before the switch, so the comparison shows that switching
        // neither rounds them again nor overwrites them with the outgoing parameters.
        processor.abComparison.switchTo (inactive);
        EXPECT_EQ (processor.abComparison.getValues (inactive), held) << c.name;
        EXPECT_EQ (plain (processor, "Wet_ch0"), c.wet) << c.name;
    }
}
} // namespace

namespace
{
TEST (ABComparisonState, EachSetKeepsItsPresetNameAndRemoveDcThroughSavingAndLoading)
{
    const juce::Identifier presetName { "presetName" }, removeDc { "removeDc" };
    WavelithAudioProcessor source;
    // Returning the tree by value is enough, since a ValueTree is a handle to shared data and
    // setProperty on the copy changes the processor's own state. Asking for it at each use also
    // stays right if a load puts another tree in its place.
    auto tree = [] (WavelithAudioProcessor& p) { return p.parameters.valueTreeState->state; };

    tree (source).setProperty (presetName, "Tape Soft Clip", nullptr);
    tree (source).setProperty (removeDc, true, nullptr);
    // The switch stores the name and flag in A and brings in those of B, which still date from
    // before the two edits: an empty name and false.
    source.abComparison.switchTo (Slot::b);
    EXPECT_EQ (tree (source)[presetName].toString(), "") << "B was named as A was when they were equal";
    EXPECT_FALSE ((bool) tree (source)[removeDc]);
    tree (source).setProperty (presetName, "Mine", nullptr);

    WavelithAudioProcessor restored;
    load (restored, save (source));
    EXPECT_EQ (restored.abComparison.getPresetName (Slot::b), "Mine");
    EXPECT_EQ (restored.abComparison.getPresetName (Slot::a), "Tape Soft Clip");
    restored.abComparison.switchTo (Slot::a);
    EXPECT_EQ (tree (restored)[presetName].toString(), "Tape Soft Clip");
    EXPECT_TRUE ((bool) tree (restored)[removeDc]);

    // An earlier version's child has no name: both sets have the active one's.
    auto xml = juce::AudioProcessor::getXmlFromBinary (save (source).getData(), (int) save (source).getSize());
    ASSERT_NE (xml, nullptr);
    auto* child = xml->getChildByName ("AB-COMPARISON");
    ASSERT_NE (child, nullptr);
    // The attributes are removed from the child only. The root keeps "Mine", the name of the
    // active set B, and that is what A has to fall back on.
    child->removeAttribute ("presetName");
    child->removeAttribute ("removeDc");
    // The processor being loaded is on A, named "Tape Soft Clip", so the checks below also show
    // that a name from before the load does not linger.
    load (restored, envelope (xml->toString (juce::XmlElement::TextFormat().singleLine())));
    EXPECT_EQ (restored.abComparison.getPresetName (Slot::a), "Mine");
    EXPECT_EQ (restored.abComparison.getPresetName (Slot::b), "Mine");
}
} // namespace
