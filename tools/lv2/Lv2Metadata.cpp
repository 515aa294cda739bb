/*
 * Rewrites the Turtle files of an LV2 bundle as text, without an RDF parser. A file is split into
 * blocks at its empty lines, a mending function edits the blocks in place, and the result is
 * written back only if that function succeeds. Parameter blocks are generated afresh from the
 * processor's parameters, while the other blocks get small replacements. The matching therefore
 * depends on the exact layout the helper writes, tabs and line breaks included. dsp.ttl and
 * manifest.ttl must exist; ui.ttl may be absent.
 */
#include "lv2/Lv2Metadata.h"

#include <cstring>
#include <map>
#include <sstream>

namespace wavelith::lv2
{
namespace
{
// The helper writes its numbers through a standard stream; so do we, so that every value we
// do not mean to change reads exactly as before.
template <typename Number>
std::string number (Number value)
{
    std::ostringstream stream;
    // The classic locale keeps the decimal point a point and adds no digit grouping, whatever the
    // global locale is. With the stream's default six significant digits, 0.01f reads as 0.01.
    stream.imbue (std::locale::classic());
    stream << value;
    return stream.str();
}

// A float parameter counts as a switch when it can only be 0 or 1, which takes the range 0 to 1
// and the step 1. With a step of 0.01 it stays an ordinary float.
bool isSwitch (const juce::RangedAudioParameter& parameter)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return true;

    const auto& range = parameter.getNormalisableRange();
    return dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr
        && range.start == 0.0f && range.end == 1.0f && range.interval == 1.0f;
}

juce::String scalePoints (const juce::StringArray& labels)
{
    // The text opens with the ";" that ends the caller's lv2:maximum statement and has no
    // terminator of its own, so callers must not add one before it. A label's index is its value:
    // "Off", "On" become 0 and 1.
    juce::String text = " ;\n\tlv2:scalePoint ";

    for (int i = 0; i < labels.size(); ++i)
        text << (i != 0 ? ", " : "") << "[\n\t\trdfs:label \"" << labels[i] << "\" ;\n\t\trdf:value " << i << " ;\n\t]";

    return text;
}

// Removes `item` from the list of `property` ("\tproperty\n\t\ta ,\n\t\tb ;") in a block.
juce::String withoutListItem (const juce::String& block, const juce::String& property, const juce::String& item)
{
    auto lines = juce::StringArray::fromLines (block);
    // The whole line has to match, so a property written on one line with its value is not found
    // and the block comes back unchanged.
    const auto header = lines.indexOf ("\t" + property);

    if (header < 0)
        return block;

    for (int i = header + 1; i < lines.size() && lines[i].startsWith ("\t\t"); ++i)
    {
        const auto entry = lines[i].trim();
        // An entry ends in its separator: "b ;" gives the name "b" and the separator ";". Removing
        // b after "a ," then turns that line into "a ;", while an entry ending in a comma can
        // simply go.
        const auto name = entry.dropLastCharacters (1).trim();
        const auto separator = entry.getLastCharacter();

        if (name != item)
            continue;

        // The last entry hands its closing ";" or "." to the one before it.
        if (separator != ',' && i > header + 1)
            lines.set (i - 1, lines[i - 1].dropLastCharacters (1) + juce::String::charToString (separator));

        lines.remove (i);
        break;
    }

    return lines.joinIntoString ("\n");
}

// `mend` edits the blocks it is given. When it fails, the file on disk has not been touched.
juce::Result mendFile (const juce::File& file, const std::function<juce::Result (juce::StringArray&)>& mend)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("no " + file.getFullPathName());

    // Statements are separated by empty lines.
    auto blocks = juce::StringArray::fromTokens (file.loadFileAsString().replace ("\n\n", "\x01"), "\x01", "");
    blocks.removeEmptyStrings();

    if (const auto result = mend (blocks); result.failed())
        return result;

    if (! file.replaceWithText (blocks.joinIntoString ("\n\n") + "\n", false, false, "\n"))
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    return juce::Result::ok();
}

juce::Result mendDsp (juce::StringArray& blocks, juce::AudioProcessor& processor)
{
    // The lookup is by ID, so the order of the blocks in the file does not matter.
    std::map<juce::String, const juce::RangedAudioParameter*> parameters;

    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p))
            parameters[ranged->getParameterID()] = ranged;

    size_t mended = 0;

    for (auto& block : blocks)
    {
        auto lines = juce::StringArray::fromLines (block);

        // describeParameter() begins its text with these same two lines, so a block that was
        // already mended is recognised again.
        if (lines.size() > 1 && lines[0].startsWith ("plug:") && lines[1].trim() == "a lv2:Parameter ;")
        {
            const auto id = lines[0].fromFirstOccurrenceOf ("plug:", false, false).trim();
            const auto found = parameters.find (id);

            if (found == parameters.end())
                return juce::Result::fail ("the bundle describes a parameter \"" + id + "\" that the plug-in does not have");

            auto text = describeParameter (*found->second);

            // Groups are the helper's to give; keep what it gave.
            for (const auto& line : lines)
                if (line.trim().startsWith ("pg:group "))
                    text = text.replaceFirstOccurrenceOf ("\trdfs:range", line + "\n\trdfs:range");

            block = text;
            ++mended;
        }
        else if (block.startsWith ("<") && block.contains ("\ta lv2:Plugin"))
        {
            // Both checks look for the result of the replacement, so a second run adds neither the
            // classes nor the mailto: prefix twice.
            if (! block.contains ("lv2:DistortionPlugin"))
                block = block.replace ("\ta lv2:Plugin ;", "\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;");

            if (! block.contains ("foaf:mbox <mailto:"))
                block = block.replace ("foaf:mbox <", "foaf:mbox <mailto:");
        }
    }

    // Unknown IDs have been refused above, so a smaller count means a parameter without a block
    // and a larger one a repeated block.
    if (mended != parameters.size())
        return juce::Result::fail ("the bundle describes " + juce::String (mended) + " parameters, the plug-in has "
                                   + juce::String (parameters.size()));

    return juce::Result::ok();
}

// The helper's preset stores the program number under a property that nothing defines.
juce::Result mendManifest (juce::StringArray& blocks)
{
    const auto uses = blocks.joinIntoString ("\n");
    const auto marker = uses.indexOf (":Program>");

    // Nothing is added when the property is not used, or when an earlier run has already described
    // it.
    if (marker < 0 || uses.contains ("rdfs:label \"Program\""))
        return juce::Result::ok();

    // The URI runs from the last "<" before the marker through its closing bracket; the marker's
    // nine characters are added to include that bracket.
    const auto start = uses.substring (0, marker).lastIndexOfChar ('<');
    const auto property = uses.substring (start, marker + (int) std::strlen (":Program>"));

    blocks.add (property + "\n"
                "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
                "\trdfs:label \"Program\" ;\n"
                "\trdfs:comment \"The plug-in program a preset selects.\" .");
    return juce::Result::ok();
}
} // namespace

juce::String describeParameter (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // getDefaultValue() is normalised, whereas the file needs plain values: 0.6 on a choice of six
    // is index 3.
    const auto plainDefault = parameter.convertFrom0to1 (parameter.getDefaultValue());

    juce::String text;
    text << "plug:" << parameter.getParameterID() << "\n"
         << "\ta lv2:Parameter ;\n"
         << "\trdfs:label \"" << parameter.getName (1024) << "\" ;\n";

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // None of the three branches ends its last statement, since the shared return adds the
        // closing full stop.
        text << "\trdfs:range atom:Int ;\n"
             << "\tlv2:default " << juce::roundToInt (plainDefault) << " ;\n"
             << "\tlv2:minimum 0 ;\n"
             << "\tlv2:maximum " << (choice->choices.size() - 1)
             << scalePoints (choice->choices);
    }
    else if (isSwitch (parameter))
    {
        text << "\trdfs:range atom:Bool ;\n"
             << "\tlv2:default " << (plainDefault >= 0.5f ? 1 : 0) << " ;\n"
             << "\tlv2:minimum 0 ;\n"
             << "\tlv2:maximum 1"
             << scalePoints ({ "Off", "On" });
    }
    else
    {
        text << "\trdfs:range atom:Float ;\n"
             << "\tlv2:default " << number (plainDefault) << " ;\n"
             << "\tlv2:minimum " << number (range.start) << " ;\n"
             << "\tlv2:maximum " << number (range.end);
    }

    return text + " .";
}

juce::Result mendBundleMetadata (const juce::File& bundle, juce::AudioProcessor& processor)
{
    // The files are mended one after the other, and a failure stops the run there. Files already
    // written keep their changes.
    if (const auto result = mendFile (bundle.getChildFile ("dsp.ttl"), [&] (juce::StringArray& blocks)
                                      { return mendDsp (blocks, processor); });
        result.failed())
        return result;

    if (const auto result = mendFile (bundle.getChildFile ("manifest.ttl"), mendManifest); result.failed())
        return result;

    const auto ui = bundle.getChildFile ("ui.ttl");

    if (! ui.existsAsFile())
        return juce::Result::ok();

    return mendFile (ui, [] (juce::StringArray& blocks)
    {
        for (auto& block : blocks)
        {
            block = withoutListItem (block, "lv2:extensionData", "ui:noUserResize");
            block = withoutListItem (block, "lv2:optionalFeature", "opts:interface");
        }

        return juce::Result::ok();
    });
}
} // namespace wavelith::lv2
