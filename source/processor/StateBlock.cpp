#include "processor/StateBlock.h"

#include <limits>

namespace wavelith
{
namespace
{
constexpr juce::uint32 xmlMagic = 0x21324356; // "VC2!", the framework's XML envelope

// What the framework's recursive XML parser cannot be trusted with, checked before it sees the
// text:
// - Nesting deeper than maxStateNesting exhausts the stack. Tags are counted from '<' followed by
//   a name character and closed by "</" or "/>"; comments and CDATA can only make the count
//   deeper, which refuses a strange document rather than letting a deep one through.
// - A processing instruction ("<?...?>") anywhere but at the start: followed by text inside an
//   element it sends the parser into an endless loop. Our states have only the XML declaration.
bool isSafeToParse (const char* text, size_t length)
{
    size_t start = 0;

    while (start < length && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) text[start]))
        ++start;

    const auto hasDeclaration = start + 1 < length && text[start] == '<' && text[start + 1] == '?';
    int depth = 0;

    for (size_t i = start; i + 1 < length; ++i)
    {
        if (text[i] == '<')
        {
            const auto next = text[i + 1];

            if (next == '?')
            {
                if (i != start || ! hasDeclaration)
                    return false;
            }
            else if (next == '/')
            {
                --depth;
            }
            else if (next != '!' && ++depth > maxStateNesting)
            {
                return false;
            }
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
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxStateBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlMagic)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    return parseXmlSafely (bytes + 8, (size_t) juce::jmin (sizeInBytes - 8, (int) length));
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* source, size_t textLength)
{
    if (source == nullptr || textLength == 0 || textLength > (size_t) std::numeric_limits<int>::max() - 4)
        return {};

    // A private copy with zeros behind it: nothing the decoder or the parser reads can lie past
    // the given text.
    juce::HeapBlock<char> text (textLength + 4, true);
    std::memcpy (text.get(), source, textLength);

    if (! juce::CharPointer_UTF8::isValidString (text.get(), (int) textLength))
        return {};

    if (! isSafeToParse (text.get(), textLength))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text.get(), (int) textLength));
}

void sanitiseLoadedState (juce::ValueTree& state)
{
    static const juce::Identifier parameterType { "PARAM" }, valueProperty { "value" };

    if (state.getNumProperties() > 1)
    {
        juce::NamedValueSet firstOfEach;

        for (int i = 0; i < state.getNumProperties(); ++i)
        {
            const auto name = state.getPropertyName (i);

            if (! firstOfEach.contains (name))
                firstOfEach.set (name, state.getProperty (name));
        }

        if (firstOfEach.size() != state.getNumProperties())
        {
            state.removeAllProperties (nullptr);

            for (const auto& property : firstOfEach)
                state.setProperty (property.name, property.value, nullptr);
        }
    }

    if (state.hasType (parameterType) && state.hasProperty (valueProperty)
        && std::isnan ((double) state.getProperty (valueProperty)))
        state.removeProperty (valueProperty, nullptr);

    for (auto child : state)
        sanitiseLoadedState (child);
}
} // namespace wavelith
