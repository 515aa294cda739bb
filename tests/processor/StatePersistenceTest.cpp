/*
 * Checks that a saved state brings every parameter back, that the saved block has a fixed binary
 * layout, and that damaged or odd blocks leave the processor with defined values. The helpers
 * build blocks by hand, with a true or a false length, and read all parameters as one list, so a
 * whole processor can be compared in a single check. Blocks that cannot be read must change
 * nothing, while readable blocks with bad entries are applied entry by entry. Each load goes into
 * a new processor or one prepared for it, since leftovers from an earlier load would hide a
 * failure.
 */
#include "processor/WavelithAudioProcessor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace wavelith;

namespace
{
// The list follows the processor's own parameter order, so lists from two processors can be
// compared index by index. The cast relies on every parameter being a ranged one.
std::vector<float> plainValues (WavelithAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
        values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    }

    return values;
}

void setPlain (WavelithAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.valueTreeState->getParameter (id);
    // A failed ASSERT returns from this helper only: the test is marked as failed but carries on
    // after the call.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// The length field is passed separately so that a test can make it disagree with the text; the
// overload below fills in the true one.
juce::MemoryBlock envelope (const juce::String& xmlText, int lengthField)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (lengthField);
    out << xmlText;
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock envelope (const juce::String& xmlText)
{
    return envelope (xmlText, (int) xmlText.getNumBytesAsUTF8());
}

// A processor whose state differs from the defaults everywhere that matters.
void makeDistinctive (WavelithAudioProcessor& processor)
{
    setPlain (processor, "Mid-Side", 1.0f);
    setPlain (processor, "Smoothing-Time", 7.0f);
    setPlain (processor, "Oversampling", 3.0f);
    setPlain (processor, "Wet_ch1", 25.0f);
    setPlain (processor, "Input-Gain_ch0", -12.5f);
    setPlain (processor, "Y_k8_ch1", 0.3125f);
    setPlain (processor, "enabled_k1", 1.0f);
    // The editor width is a property of the tree and not a parameter, so plainValues does not see
    // it and tests have to check it separately.
    processor.parameters.valueTreeState->state.setProperty ("editorWidth", 777, nullptr);
}
} // namespace

TEST (StatePersistence, RoundTripRestoresEveryValueAndTheEditorWidth)
{
    WavelithAudioProcessor source;
    makeDistinctive (source);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    WavelithAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (plainValues (restored), plainValues (source));
    EXPECT_EQ ((int) restored.parameters.valueTreeState->state.getProperty ("editorWidth"), 777);
}

TEST (StatePersistence, SavedBlockIsTheXmlEnvelope)
{
    WavelithAudioProcessor processor;
    juce::MemoryBlock saved;
    // The block starts with 36 bytes of other text. Saving must replace them: appended output
    // would fail the check of the first four bytes.
    saved.append ("stale contents that must be replaced", 36);
    processor.getStateInformation (saved);

    const auto* bytes = static_cast<const char*> (saved.getData());
    // Nine bytes are the fixed cost: four for the mark, four for the length and one for the
    // closing zero. A smaller block would make the subtractions below wrap around.
    ASSERT_GT (saved.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) saved.getSize() - 9);
    EXPECT_EQ (bytes[saved.getSize() - 1], 0) << "trailing zero byte";

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) saved.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "single line";
    EXPECT_TRUE (text.contains ("<WAVELITH-PARAMETERS"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"Smoothing-Time\" value=\"50.0\"/>"));
    EXPECT_FALSE (text.contains ("editorWidth")) << "absent until an editor was sized";
}

struct MalformedState
{
    const char* name;
    juce::MemoryBlock block;
    // True means restoreState returns false. The false case is a readable state without entries,
    // which is accepted although no value changes.
    bool refused = true; // false: a state that sets nothing
};

TEST (StatePersistence, MalformedBlocksChangeNothing)
{
    WavelithAudioProcessor reference;
    juce::MemoryBlock valid;
    {
        WavelithAudioProcessor other;
        makeDistinctive (other);
        other.getStateInformation (valid);
    }

    // The XML begins after the eight header bytes and ends before the closing zero, hence the
    // offset of 8 and the nine bytes taken off.
    const auto validText = juce::String::fromUTF8 (static_cast<const char*> (valid.getData()) + 8, (int) valid.getSize() - 9);

    std::vector<MalformedState> cases;
    cases.push_back ({ "empty", {} });
    cases.push_back ({ "only the header", juce::MemoryBlock (valid.getData(), 8) });

    auto badMagic = valid;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    cases.push_back ({ "bad magic", badMagic });

    cases.push_back ({ "length 0", envelope (validText, 0) });
    cases.push_back ({ "negative length", envelope (validText, -5) });
    // Here the header is intact but promises about twice the text that follows, so the XML breaks
    // off in the middle.
    cases.push_back ({ "truncated XML", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) });
    // The reverse of the case above: the whole text is present, but the length admits only its
    // first third.
    cases.push_back ({ "length cuts the XML", envelope (validText, validText.length() / 3) });
    cases.push_back ({ "foreign root tag", envelope ("<?xml version=\"1.0\"?><OTHER-PLUGIN><PARAM id=\"Wet_ch0\" value=\"3\"/></OTHER-PLUGIN>") });
    cases.push_back ({ "not XML", envelope ("this is not xml at all") });
    cases.push_back ({ "processing instruction before text", envelope ("<?xml version=\"1.0\"?><WAVELITH-PARAMETERS><?pi x?>text</WAVELITH-PARAMETERS>") });
    // The tags come to about 300,000 bytes, below the size limit, so the nesting itself has to be
    // refused; a parser that recursed without a limit could run out of stack. The next case goes
    // past the limit with 40,000 entries of 31 bytes, 1,240,000 in all.
    cases.push_back ({ "deep nesting", envelope ("<WAVELITH-PARAMETERS>" + juce::String::repeatedString ("<a>", 100000) + "</WAVELITH-PARAMETERS>") });
    // Well-formed, but larger than any state: refused before it is parsed.
    cases.push_back ({ "larger than 1 MiB", envelope (validText.replace ("</WAVELITH-PARAMETERS>",
        juce::String::repeatedString ("<PARAM id=\"Wet_ch0\" value=\"3\"/>", 40000) + "</WAVELITH-PARAMETERS>")) });

    // Invalid UTF-8: a lone lead byte right at the end of the block, past the length given.
    juce::MemoryBlock truncatedUtf8 = envelope ("<WAVELITH-PARAMETERS/>");
    // The closing zero is swapped for 0xF0, which announces a four-byte character. The length of
    // 22 ends just before it, so a reader that keeps to the length never meets it, while one that
    // decodes on would run past the block.
    truncatedUtf8.setSize (truncatedUtf8.getSize() - 1);
    truncatedUtf8.append ("\xf0", 1);
    cases.push_back ({ "truncated UTF-8 sequence", truncatedUtf8, false });

    for (const auto& c : cases)
    {
        // Each case gets a new processor, so a block that did change something cannot affect the
        // next case.
        WavelithAudioProcessor processor;
        const auto before = plainValues (processor);
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (plainValues (processor), before) << c.name;
        EXPECT_FALSE (processor.parameters.valueTreeState->state.hasProperty ("editorWidth")) << c.name;
        // The block is loaded a second time because setStateInformation returns nothing; only
        // restoreState tells whether it was refused.
        EXPECT_EQ (processor.restoreState (c.block.getData(), (int) c.block.getSize()), ! c.refused) << c.name;
    }

    // A null pointer with a size, as a confused host might pass.
    WavelithAudioProcessor processor;
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (plainValues (processor), plainValues (reference));
    // The counter-check: the undamaged block is accepted, so the refusals above come from the
    // damage and not from the sample itself.
    EXPECT_TRUE (processor.restoreState (valid.getData(), (int) valid.getSize()));
}

TEST (StatePersistence, LengthLargerThanTheDataIsCutToTheData)
{
    WavelithAudioProcessor processor;
    // The length claims 1 GiB for a text of under a hundred bytes. It has to be cut to the data
    // before the size limit is applied, or this state would be refused.
    const auto block = envelope ("<WAVELITH-PARAMETERS><PARAM id=\"Wet_ch0\" value=\"30.0\"/></WAVELITH-PARAMETERS>", 1 << 30);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (processor.parameters.wet.channels[0]->get(), 30.0f);
}

TEST (StatePersistence, OddParameterEntriesAreHandledOneByOne)
{
    WavelithAudioProcessor processor;
    // Moved away from its default of 100 and given no entry below, so finding 100 afterwards
    // proves that the load reset it.
    setPlain (processor, "Wet_ch1", 60.0f);
    const auto block = envelope ("<WAVELITH-PARAMETERS editorWidth=\"600\">"
                                 "<PARAM id=\"No-Such-Parameter\" value=\"1.0\"/>"
                                 "<PARAM id=\"Wet_ch0\" value=\"40.0\"/>"
                                 "<PARAM id=\"Input-Gain_ch0\" value=\"1000.0\"/>"
                                 "<PARAM id=\"Output-Gain_ch0\" value=\"loud\"/>"
                                 "<PARAM id=\"Output-Gain_ch1\" value=\"nan\"/>"
                                 "<PARAM id=\"Smoothing-Time\" value=\"inf\"/>"
                                 "</WAVELITH-PARAMETERS>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    auto& p = processor.parameters;

    EXPECT_FLOAT_EQ (p.wet.channels[0]->get(), 40.0f);
    EXPECT_FLOAT_EQ (p.inputGain.channels[0]->get(), 48.0f) << "out of range is clamped";
    EXPECT_FLOAT_EQ (p.outputGain.channels[0]->get(), 0.0f) << "text that is no number reads as 0";
    EXPECT_FLOAT_EQ (p.outputGain.channels[1]->get(), 0.0f) << "not a number: the default";
    EXPECT_FLOAT_EQ (p.smoothingTime->get(), 500.0f) << "infinite is clamped like any other value";
    EXPECT_EQ ((int) p.valueTreeState->state.getProperty ("editorWidth"), 600);
    EXPECT_FLOAT_EQ (p.wet.channels[1]->get(), 100.0f) << "a parameter without an entry takes its default";

    // getValue is the normalised value. A single NaN or infinity stored from the entries above
    // would show up here, whichever parameter it reached.
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (100);
}

TEST (StatePersistence, RepeatedAttributesLoadTheFirstValueAndSaveBackAlike)
{
    WavelithAudioProcessor processor;
    // Strict XML forbids repeating an attribute, yet such a block is to load with the first of
    // each pair: 20 and not 70, k1 and not k2.
    const auto block = envelope ("<WAVELITH-PARAMETERS><PARAM id=\"Wet_ch0\" value=\"20.0\" value=\"70.0\"/>"
                                 "<PARAM id=\"Tangent_k1_ch1\" id=\"Tangent_k2_ch1\" value=\"3.0\"/></WAVELITH-PARAMETERS>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (processor.parameters.wet.channels[0]->get(), 20.0f);
    // The knots count from 1 in the ids and from 0 in the array, so Tangent_k1_ch1 is entry 0.
    // Entry 1 belongs to the ignored second id and stays at 1.
    EXPECT_FLOAT_EQ (processor.parameters.spline->knotParameters[0].channels[1].tangent->get(), 3.0f);
    EXPECT_FLOAT_EQ (processor.parameters.spline->knotParameters[1].channels[1].tangent->get(), 1.0f);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    WavelithAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (plainValues (reloaded), plainValues (processor));
}
