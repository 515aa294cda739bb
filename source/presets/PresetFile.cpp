/*
 * Turns presets into XML text and back, and carries them to and from disk. Reading runs from
 * load() or fromText() into fromBytes(), where every check on the content sits; saving goes
 * through toXml(). Each step that can fail returns nothing or false and leaves its reason in
 * `error`, which is meaningful only then. Parameter IDs and ranges are not checked here, so a
 * preset that was read may still name unknown parameters or hold values outside their range.
 */
#include "presets/PresetFile.h"

#include "processor/StateBlock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace wavelith
{
const juce::String PresetFile::rootTag { "WAVELITH-PRESET" };
const juce::String PresetFile::fileExtension { ".wavelith-preset" };

namespace
{
const juce::Identifier parameterTag { "PARAM" };

// A decimal number and nothing else; "nan", "inf", hex and trailing text are refused, and so is
// anything beyond the float range that parameters hold.
std::optional<float> parseFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    // The character filter has to come first, because strtod by itself accepts "inf", "nan" and
    // hex such as "0x1F".
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    // The end check catches what the filter lets through: for "1-2", strtod stops after the 1 and
    // the text is refused. The bound sits just below the largest float, about 3.4e38, so the cast
    // below cannot overflow; "1e400" already fails as infinite.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value) || std::abs (value) > 3.0e38)
        return std::nullopt;

    return (float) value;
}

juce::String numberText (float value)
{
    // Six significant digits: every legal value (the finest step is 0.0001 within -2..2, the
    // gains' 0.01 within -48..48) reads back to the same parameter value after snapping, and
    // the float noise of the snapping itself (-5.1200027 for -5.12) stays out of the file.
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", (double) value);
    // A value of negative zero prints as "-0"; it is written as a plain 0.
    return juce::String (text) == "-0" ? juce::String ("0") : juce::String (text);
}
} // namespace

std::unique_ptr<juce::XmlElement> PresetFile::toXml (const Preset& preset)
{
    auto xml = std::make_unique<juce::XmlElement> (rootTag);
    xml->setAttribute ("version", formatVersion);
    xml->setAttribute ("name", preset.name);

    // An empty category is left out; fromBytes() reads the absent attribute as empty again, so
    // nothing is lost.
    if (preset.category.isNotEmpty())
        xml->setAttribute ("category", preset.category);

    xml->setAttribute ("removeDc", preset.removeDc ? 1 : 0);

    // The map iterates in order of ID, so equal presets give the same document.
    for (const auto& [id, value] : preset.values)
    {
        auto* child = xml->createNewChildElement (parameterTag);
        child->setAttribute ("id", id);
        child->setAttribute ("value", numberText (value));
    }

    return xml;
}

std::optional<Preset> PresetFile::fromText (const juce::String& text, juce::String& error)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes() counts the terminating null, which is not part of the document. The pointer
    // refers to the string's own storage and holds as long as `text` does.
    return fromBytes (utf8.getAddress(), utf8.sizeInBytes() - 1, error);
}

// The checks go from coarse to fine so that the message names the first thing that is wrong:
// empty, not XML, damaged, wrong root, version, then the attributes and parameters. One bad
// parameter refuses the whole preset; none is ever returned half read.
std::optional<Preset> PresetFile::fromBytes (const void* data, size_t size, juce::String& error)
{
    const auto* bytes = static_cast<const char*> (data);
    size_t start = 0;

    // The cast to unsigned char keeps bytes above 127 from turning negative on their way to a wide
    // character. `start` serves only the two checks below; the parser gets the whole buffer.
    while (start < size && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) bytes[start]))
        ++start;

    if (start == size)
    {
        error = "the file is empty";
        return std::nullopt;
    }

    if (bytes[start] != '<')
    {
        error = "the file is not XML";
        return std::nullopt;
    }

    const auto xml = parseXmlSafely (bytes, size);

    if (xml == nullptr)
    {
        error = "the file is not well-formed XML (cut short or damaged)";
        return std::nullopt;
    }

    if (! xml->hasTagName (rootTag))
    {
        error = "the file is not a Wavelith preset (its root element is <" + xml->getTagName() + ">)";
        return std::nullopt;
    }

    const auto versionText = xml->getStringAttribute ("version").trim();

    // Nine digits at most keep the number within an int: 999999999 fits, while ten digits might
    // not. "0" is refused, and a version above formatVersion is accepted.
    if (versionText.isEmpty() || ! versionText.containsOnly ("0123456789") || versionText.length() > 9
        || versionText.getIntValue() < 1)
    {
        error = "the preset has no usable format version";
        return std::nullopt;
    }

    Preset preset;
    preset.name = xml->getStringAttribute ("name").trim();
    preset.category = xml->getStringAttribute ("category").trim();

    if (xml->hasAttribute ("removeDc"))
    {
        const auto removeDc = parseFiniteNumber (xml->getStringAttribute ("removeDc"));

        if (! removeDc.has_value())
        {
            error = "removeDc is \"" + xml->getStringAttribute ("removeDc") + "\", not 0 or 1";
            return std::nullopt;
        }

        // A missing attribute leaves the switch off. Any finite number is taken, split at one
        // half: 0.4 is off, 1 and 2 are on.
        preset.removeDc = *removeDc >= 0.5f;
    }

    for (auto* child : xml->getChildWithTagNameIterator (parameterTag.toString()))
    {
        const auto id = child->getStringAttribute ("id").trim();

        if (id.isEmpty())
        {
            error = "a parameter has no id";
            return std::nullopt;
        }

        const auto value = parseFiniteNumber (child->getStringAttribute ("value"));

        if (! value.has_value())
        {
            error = "the value of " + id + " is \"" + child->getStringAttribute ("value") + "\", not a finite number";
            return std::nullopt;
        }

        // emplace() leaves an existing entry alone, which is what makes the first of a repeated ID
        // count. A later duplicate must still have passed the number check above.
        preset.values.emplace (id, *value);
    }

    return preset;
}

std::optional<Preset> PresetFile::load (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "there is no file " + file.getFullPathName();
        return std::nullopt;
    }

    // Checked before reading, so an oversized file never gets into memory.
    if (file.getSize() > maxFileSize)
    {
        error = file.getFileName() + " is too large to be a preset";
        return std::nullopt;
    }

    juce::MemoryBlock contents;

    if (! file.loadFileAsData (contents))
    {
        error = "cannot read " + file.getFullPathName();
        return std::nullopt;
    }

    auto preset = fromBytes (contents.getData(), contents.getSize(), error);

    // A document without a name takes its file's; "Lead.wavelith-preset" becomes "Lead".
    if (preset.has_value() && preset->name.isEmpty())
        preset->name = file.getFileNameWithoutExtension();

    // Only the messages from fromBytes() need the file's name put in front; the earlier failures
    // have returned with it already in theirs.
    if (! preset.has_value())
        error = file.getFileName() + ": " + error;

    return preset;
}

bool PresetFile::save (const Preset& preset, const juce::File& file, bool overwrite, juce::String& error)
{
    if (file.exists() && ! overwrite)
    {
        error = file.getFullPathName() + " already exists";
        return false;
    }

    if (! file.getParentDirectory().createDirectory())
    {
        error = "cannot create the folder " + file.getParentDirectory().getFullPathName();
        return false;
    }

    // Written beside the file and moved over it, so that a failed save leaves the old preset.
    const auto text = toXml (preset)->toString();
    juce::TemporaryFile temporary (file);

    // The target is replaced only after the text has been written in full, since a failed write
    // skips the second call. The arguments ask for UTF-8 without a byte order mark and for "\n"
    // line ends on every platform.
    if (! temporary.getFile().replaceWithText (text, false, false, "\n") || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}
} // namespace wavelith
