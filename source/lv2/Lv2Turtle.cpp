/*
 * Writes the Turtle files of the LV2 bundle as text: a manifest that names the plug-in and its UI,
 * a description of the plug-in with its ports, and one of the UI. The texts are built from a
 * PluginIdentity and a PortLayout by plain string joining, with small helpers for numbers,
 * quoting, units and ports. writeBundle builds the three texts and stores them under the names
 * that the manifest refers to, so those names have to change together.
 */
#include "lv2/Lv2Turtle.h"

#include <locale>
#include <sstream>

namespace wavelith::lv2
{
namespace
{
// Numbers in Turtle are written in the C locale, whatever the build machine's.
juce::String number (float value)
{
    // A stream's default format gives up to six significant digits without trailing zeros: 0.5 is
    // written as 0.5 and -60 as -60.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << value;
    return stream.str();
}

juce::String quoted (const juce::String& text)
{
    // Backslashes are doubled before the quotes are escaped. In the other order, the backslash put
    // before a quote would itself be doubled and the quote would end the string early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

juce::String unitOf (const juce::String& label)
{
    if (label.isEmpty())
        return {};

    // These labels have a standard LV2 unit. The comparison is exact, so "db" would not match "dB"
    // and would get a unit of its own below.
    for (const auto& [shown, unit] : { std::pair { "dB", "units:db" }, { "%", "units:pc" }, { "ms", "units:ms" },
                                       { "s", "units:s" }, { "Hz", "units:hz" } })
        if (label == shown)
            return unit;

    // Other labels are described in place as an unnamed unit. For "st" the render string is "%f
    // st", where the host puts the value in place of %f.
    return "[ a units:Unit ; rdfs:label " + quoted (label) + " ; units:symbol " + quoted (label)
         + " ; units:render " + quoted ("%f " + label) + " ]";
}

// Takes one number out of a dotted version. For "1.4.2", index 1 gives 4 and index 2 gives 2; for
// "1.4", index 2 is past the end, where StringArray returns an empty string, which reads as 0.
juce::String versionPart (const juce::String& version, int index)
{
    return juce::String (juce::StringArray::fromTokens (version, ".", "")[index].getIntValue());
}

// Used by writeDsp alone; the manifest and the UI file declare the few prefixes they need
// themselves. A prefixed name added to the plug-in's description needs its prefix here, or the
// file will not parse.
const char* prefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                       "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                       "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                       "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                       "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n";

// Returns one bracketed node with no separator after it; the caller adds the comma. The index has
// to be the port's position in the layout, because the host connects ports by that number.
juce::String controlPort (const ControlPort& port, std::uint32_t index)
{
    juce::String text;
    text << "[\n"
         << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << (int) index << " ;\n"
         << "\t\tlv2:symbol " << quoted (port.symbol) << " ;\n"
         << "\t\tlv2:name " << quoted (port.parameter->getName (1024)) << " ;\n"
         << "\t\tlv2:default " << number (port.defaultValue) << " ;\n"
         << "\t\tlv2:minimum " << number (port.minimum) << " ;\n"
         << "\t\tlv2:maximum " << number (port.maximum);

    // The text so far ends without a semicolon, so each optional property from here on starts with
    // its own. That way any combination of them ends correctly at the closing bracket.
    if (const auto unit = unitOf (port.unit); unit.isNotEmpty())
        text << " ;\n\t\tunits:unit " << unit;

    if (port.kind == ControlPort::Kind::toggled)
        text << " ;\n\t\tlv2:portProperty lv2:toggled";

    if (port.kind == ControlPort::Kind::enumeration)
    {
        text << " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint ";

        // The scale point's value is the label's position, which is also the port value that
        // selects it: the first label gets 0, the second 1.
        for (int i = 0; i < port.labels.size(); ++i)
            text << (i != 0 ? " , " : "") << "[ rdfs:label " << quoted (port.labels[i]) << " ; rdf:value " << i << " ]";
    }

    return text + "\n\t]";
}

// Describes one side of the stereo input or output; channel is 0 for left and 1 for right, and
// also picks the symbol. The pg:group address must stay the same as the group subjects at the end
// of writeDsp, or the port would point to a group that is described nowhere.
juce::String audioPort (const PluginIdentity& identity, bool isInput, int channel, std::uint32_t index)
{
    const auto* symbols = isInput ? PortLayout::audioInputSymbols : PortLayout::audioOutputSymbols;
    juce::String text;
    text << "[\n"
         << "\t\ta lv2:" << (isInput ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
         << "\t\tlv2:index " << (int) index << " ;\n"
         << "\t\tlv2:symbol " << quoted (symbols[channel]) << " ;\n"
         << "\t\tlv2:name " << quoted (juce::String (isInput ? "Input " : "Output ") + (channel == 0 ? "Left" : "Right")) << " ;\n"
         << "\t\tpg:group <" << identity.uri << (isInput ? ":input" : ":output") << "> ;\n"
         << "\t\tlv2:designation pg:" << (channel == 0 ? "left" : "right") << "\n\t]";
    return text;
}
} // namespace

// Fills the identity from the build's JUCE plug-in settings. The latency limit comes from the
// caller and ends up as the maximum of the latency port.
PluginIdentity PluginIdentity::ofThisPlugin (int maximumLatency)
{
    PluginIdentity identity;
    identity.uri = JucePlugin_LV2URI;
    identity.name = JucePlugin_Name;
    identity.description = JucePlugin_Desc;
    identity.maker = JucePlugin_Manufacturer;
    identity.website = JucePlugin_ManufacturerWebsite;
    identity.email = JucePlugin_ManufacturerEmail;
    identity.version = JucePlugin_VersionString;
    // Written to the manifest as a relative address, so the shared library must lie in the bundle
    // folder under exactly this name.
    identity.binary = "Wavelith.so";
    identity.maximumLatency = maximumLatency;
    return identity;
}

// A host reads the manifest first to discover what the bundle holds, and follows the seeAlso links
// for the rest. Both the plug-in and the UI name the same binary.
juce::String Lv2Turtle::writeManifest (const PluginIdentity& identity)
{
    juce::String text;
    text << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
         << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
         << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
         << "<" << identity.uri << ">\n"
         << "\ta lv2:Plugin ;\n"
         << "\tlv2:binary <" << identity.binary << "> ;\n"
         << "\trdfs:seeAlso <dsp.ttl> .\n\n"
         << "<" << identity.getUiUri() << ">\n"
         << "\ta ui:X11UI ;\n"
         << "\tlv2:binary <" << identity.binary << "> ;\n"
         << "\trdfs:seeAlso <ui.ttl> .\n";
    return text;
}

// Builds the plug-in's description as one long Turtle statement, in which semicolons part the
// properties and commas part the ports, followed by one statement for each port group.
juce::String Lv2Turtle::writeDsp (const PluginIdentity& identity, const PortLayout& layout)
{
    juce::String text = prefixes;
    text << "\n<" << identity.uri << ">\n"
         << "\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
         << "\tdoap:name " << quoted (identity.name) << " ;\n"
         << "\tdoap:description " << quoted (identity.description) << " ;\n"
         << "\tlv2:minorVersion " << versionPart (identity.version, 1) << " ;\n"
         << "\tlv2:microVersion " << versionPart (identity.version, 2) << " ;\n"
         << "\tdoap:maintainer [\n"
         << "\t\ta foaf:Person ;\n"
         << "\t\tfoaf:name " << quoted (identity.maker) << " ;\n"
         << "\t\tfoaf:homepage <" << identity.website << "> ;\n"
         << "\t\tfoaf:mbox <mailto:" << identity.email << ">\n"
         << "\t] ;\n"
         << "\tdoap:release [\n"
         << "\t\ta doap:Version ;\n"
         << "\t\tdoap:revision " << quoted (identity.version) << "\n"
         << "\t] ;\n"
         << "\tui:ui <" << identity.getUiUri() << "> ;\n"
         << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"
         << "\topts:supportedOption bufs:maxBlockLength ;\n"
         << "\tlv2:extensionData state:interface ;\n"
         << "\tpg:mainInput <" << identity.uri << ":input> ;\n"
         << "\tpg:mainOutput <" << identity.uri << ":output> ;\n"
         << "\tlv2:port ";

    // Ports are written in index order. With 10 controls, the inputs are 10 and 11, the outputs 12
    // and 13, latency 14 and the enable switch 15. These three loops leave a comma after every
    // port, which is correct only because the latency port always follows.
    for (std::uint32_t i = 0; i < layout.getNumControls(); ++i)
        text << controlPort (layout.controls[i], i) << " , ";

    for (int channel = 0; channel < PortLayout::numChannels; ++channel)
        text << audioPort (identity, true, channel, layout.getAudioInput (channel)) << " , ";

    for (int channel = 0; channel < PortLayout::numChannels; ++channel)
        text << audioPort (identity, false, channel, layout.getAudioOutput (channel)) << " , ";

    text << "[\n"
         << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << (int) layout.getLatencyPort() << " ;\n"
         << "\t\tlv2:symbol " << quoted (PortLayout::latencySymbol) << " ;\n"
         << "\t\tlv2:name \"Latency\" ;\n"
         << "\t\tlv2:designation lv2:latency ;\n"
         << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n"
         << "\t\tunits:unit units:frame ;\n"
         << "\t\tlv2:minimum 0 ;\n"
         << "\t\tlv2:maximum " << identity.maximumLatency << "\n"
         << "\t] , [\n"
         << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << (int) layout.getEnabledPort() << " ;\n"
         << "\t\tlv2:symbol " << quoted (PortLayout::enabledSymbol) << " ;\n"
         << "\t\tlv2:name \"Enabled\" ;\n"
         << "\t\tlv2:designation lv2:enabled ;\n"
         << "\t\tlv2:portProperty lv2:toggled ;\n"
         << "\t\tlv2:default 1 ;\n"
         << "\t\tlv2:minimum 0 ;\n"
         << "\t\tlv2:maximum 1\n"
         << "\t] .\n\n";

    // Describes the two groups that the audio ports and the mainInput and mainOutput properties
    // refer to by address.
    for (const auto& [group, kind, label] : { std::tuple { "input", "InputGroup", "Input" }, { "output", "OutputGroup", "Output" } })
        text << "<" << identity.uri << ":" << group << ">\n"
             << "\ta pg:StereoGroup , pg:" << kind << " ;\n"
             << "\tlv2:symbol \"" << group << "\" ;\n"
             << "\trdfs:label \"" << label << "\" .\n\n";

    // The last group leaves a blank line behind; trimming and adding one newline ends the file
    // with a single line break.
    return text.trimEnd() + "\n";
}

// The required features mirror what Lv2Ui::create insists on, the parent window and the shared
// instance, plus the idle call that carries the editor's changes out. Resize and touch are
// optional because Lv2Ui works with either pointer null. Instance access is spelt out in full, as
// no prefix is declared for it.
juce::String Lv2Turtle::writeUi (const PluginIdentity& identity)
{
    juce::String text;
    text << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
         << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
         << "<" << identity.getUiUri() << ">\n"
         << "\tlv2:requiredFeature ui:parent , ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> ;\n"
         << "\tlv2:optionalFeature ui:resize , ui:touch ;\n"
         << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return text;
}

// Creates the folder if needed (an existing one is fine) and replaces the three files. The first
// failure ends the work and names the path; files written before it stay.
juce::Result Lv2Turtle::writeBundle (const juce::File& bundle, const PluginIdentity& identity, const PortLayout& layout)
{
    if (! bundle.createDirectory())
        return juce::Result::fail ("cannot create " + bundle.getFullPathName());

    // All three texts are complete before the first file is touched. The two false arguments
    // select UTF-8 without a byte order mark, and line ends are plain newlines on every platform.
    for (const auto& [name, text] : { std::pair { "manifest.ttl", writeManifest (identity) },
                                      { "dsp.ttl", writeDsp (identity, layout) },
                                      { "ui.ttl", writeUi (identity) } })
        if (! bundle.getChildFile (name).replaceWithText (text, false, false, "\n"))
            return juce::Result::fail ("cannot write " + bundle.getChildFile (name).getFullPathName());

    return juce::Result::ok();
}
} // namespace wavelith::lv2
