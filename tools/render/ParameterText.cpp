/*
 * Turns the text of one setting into the normalised value a parameter is sent. The parameter's
 * type picks the path: choices match by name, switches by a few fixed words, and the rest are
 * parsed as numbers, checked against the range and snapped to a legal step. A failed path returns
 * nothing and puts the reason in `error`, which the caller prefixes with the parameter's ID.
 */
#include "render/ParameterText.h"

#include "parameters/Parameters.h"

#include <cmath>
#include <cstdlib>

namespace wavelith::render
{
namespace
{
// The kind and unit come from the parameter's declaration; a parameter without one (not ours)
// is taken for a switch when its range is 0 to 1 in steps of 1.
bool isSwitch (const juce::RangedAudioParameter& parameter, const ParameterDeclaration* declaration)
{
    if (declaration != nullptr)
        return declaration->kind == ParameterDeclaration::Kind::toggle;

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return true;

    const auto& range = parameter.getNormalisableRange();
    return range.start == 0.0f && range.end == 1.0f && range.interval == 1.0f;
}

std::optional<bool> parseSwitch (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();

    if (t == "on" || t == "true" || t == "yes" || t == "1")
        return true;

    if (t == "off" || t == "false" || t == "no" || t == "0")
        return false;

    return std::nullopt;
}

// A number, optionally followed by the unit the parameter counts in (in any case).
std::optional<double> parseNumber (const juce::String& text, const ParameterDeclaration* declaration)
{
    auto t = text.trim();

    // The unit goes before the parse, with any space ahead of it: with the unit "dB", "-6 db"
    // becomes "-6".
    if (declaration != nullptr && declaration->unit.isNotEmpty() && t.endsWithIgnoreCase (declaration->unit))
        t = t.dropLastCharacters (declaration->unit.length()).trim();

    if (t.isEmpty())
        return std::nullopt;

    const auto utf8 = t.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    // strtod stops at the first character it cannot use, so the end must be the text's end:
    // "12abc" is refused. It also accepts "inf" and "nan", which the second test turns away.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}
} // namespace

std::optional<float> parseParameterText (const juce::RangedAudioParameter& parameter, const juce::String& text,
                                         juce::String& error)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // A choice's plain value is its index in the list, so the match is converted from that.
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase (text.trim()))
                return parameter.convertTo0to1 ((float) i);

        error = "\"" + text + "\" is not one of " + choice->choices.joinIntoString (", ");
        return std::nullopt;
    }

    const auto* declaration = WavelithParameters::getDeclarations().find (parameter.paramID);

    if (isSwitch (parameter, declaration))
    {
        if (const auto on = parseSwitch (text))
            return *on ? 1.0f : 0.0f;

        error = "\"" + text + "\" is not on or off";
        return std::nullopt;
    }

    const auto number = parseNumber (text, declaration);

    if (! number.has_value())
    {
        error = "\"" + text + "\" is not a number";
        return std::nullopt;
    }

    const auto& range = parameter.getNormalisableRange();

    // Tested on the number as typed, before snapping, which would pull a value outside the range
    // back to its edge.
    if (*number < (double) range.start || *number > (double) range.end)
    {
        error = juce::String (*number) + " is out of range (" + juce::String (range.start) + " to "
              + juce::String (range.end) + ")";
        return std::nullopt;
    }

    return parameter.convertTo0to1 (range.snapToLegalValue ((float) *number));
}
} // namespace wavelith::render
