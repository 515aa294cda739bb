/*
 * Describes a processor's parameters as LV2 control ports and converts between port values and
 * normalised parameter values. The constructor walks the parameters once, taking range and default
 * from the parameter and kind, unit and labels from its declaration. Both conversions go through
 * the parameter pointer kept in the port, so the processor must outlive the layout.
 */
#include "lv2/Lv2PortLayout.h"

#include "parameters/Parameters.h"

#include <cmath>
#include <set>
#include <stdexcept>

namespace wavelith::lv2
{
float ControlPort::toNormalised (float portValue) const noexcept
{
    // Comparisons with NaN are false, so jlimit would let one through; it is caught first.
    auto plain = std::isnan (portValue) ? defaultValue : juce::jlimit (minimum, maximum, portValue);

    // A switch flips at 0.5: 0.49 gives the minimum, 0.5 the maximum.
    if (kind == Kind::toggled)
        plain = plain >= 0.5f ? maximum : minimum;
    else if (kind == Kind::enumeration)
        plain = std::round (plain);

    return parameter->convertTo0to1 (plain);
}

float ControlPort::getPortValue() const noexcept
{
    const auto plain = parameter->convertFrom0to1 (parameter->getValue());
    return kind == Kind::continuous ? plain : std::round (plain);
}

juce::String ControlPort::symbolFor (const juce::String& parameterID)
{
    juce::String symbol;

    // The test against 128 keeps out accented and other non-ASCII letters, which isLetterOrDigit
    // accepts. "2nd-gain" becomes "2nd_gain" here and "_2nd_gain" below.
    for (auto c : parameterID)
        symbol += (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128) || c == '_' ? c : (juce::juce_wchar) '_';

    if (symbol.isEmpty() || juce::CharacterFunctions::isDigit (symbol[0]))
        symbol = "_" + symbol;

    return symbol;
}

PortLayout::PortLayout (juce::AudioProcessor& processor)
{
    // The fixed ports' symbols go in first, so a parameter whose symbol comes out as "latency" is
    // refused too.
    std::set<juce::String> symbols { audioInputSymbols[0], audioInputSymbols[1], audioOutputSymbols[0],
                                     audioOutputSymbols[1], latencySymbol, enabledSymbol };

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr)
            throw std::logic_error ("an LV2 port needs a ranged parameter");

        const auto* declaration = WavelithParameters::getDeclarations().find (ranged->getParameterID());

        if (declaration == nullptr)
            throw std::logic_error (("no declaration for the parameter " + ranged->getParameterID()).toStdString());

        ControlPort port;
        port.parameter = ranged;
        port.symbol = ControlPort::symbolFor (ranged->getParameterID());
        port.unit = declaration->unit;

        const auto& range = ranged->getNormalisableRange();
        port.minimum = range.start;
        port.maximum = range.end;
        port.defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());

        if (declaration->kind == ParameterDeclaration::Kind::toggle)
        {
            port.kind = ControlPort::Kind::toggled;
        }
        else if (declaration->kind == ParameterDeclaration::Kind::choice)
        {
            port.kind = ControlPort::Kind::enumeration;
            port.labels = declaration->choices;
        }

        if (port.kind != ControlPort::Kind::continuous)
            port.defaultValue = std::round (port.defaultValue);

        // Different IDs can meet in one symbol: "a.b" and "a-b" both give "a_b", and the second
        // one throws.
        if (! symbols.insert (port.symbol).second)
            throw std::logic_error (("two LV2 ports would be named " + port.symbol).toStdString());

        controls.push_back (std::move (port));
    }
}
} // namespace wavelith::lv2
