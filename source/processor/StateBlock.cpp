#include "processor/StateBlock.h"

namespace wavelith
{
namespace
{
constexpr juce::uint32 xmlMagic = 0x21324356; // "VC2!", the framework's XML envelope

// A conservative nesting count: tags are counted from '<' followed by a name character, closed
// by "</" or "/>". Comments, CDATA and processing instructions can only make it count deeper,
// which refuses a strange document rather than letting a deep one through.
bool isNestingShallow (const char* text, size_t length)
{
    int depth = 0;

    for (size_t i = 0; i + 1 < length; ++i)
    {
        if (text[i] == '<')
        {
            const auto next = text[i + 1];

            if (next == '/')
                --depth;
            else if (next != '?' && next != '!' && ++depth > maxStateNesting)
                return false;
        }
        else if (text[i] == '/' && text[i + 1] == '>')
        {
            --depth;
        }
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlMagic)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    const auto textLength = (size_t) juce::jmin (sizeInBytes - 8, (int) length);

    // A private copy with zeros behind it: nothing the decoder or the parser reads can lie past
    // the host's block.
    juce::HeapBlock<char> text (textLength + 4, true);
    std::memcpy (text.get(), bytes + 8, textLength);

    if (! juce::CharPointer_UTF8::isValidString (text.get(), (int) textLength))
        return {};

    if (! isNestingShallow (text.get(), textLength))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text.get(), (int) textLength));
}

void dropNaNParameterValues (juce::ValueTree& state)
{
    static const juce::Identifier parameterType { "PARAM" }, valueProperty { "value" };

    for (auto child : state)
        if (child.hasType (parameterType) && child.hasProperty (valueProperty)
            && std::isnan ((double) child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);
}
} // namespace wavelith
