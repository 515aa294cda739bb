/*
 * Builds declarations as plain values and turns them into text or live parameters. The factories
 * fill in a kind with its matching range and default, `keptBySession` and
 * `LinkableDeclaration::of` derive new declarations from copies, and `create` and `toText` later
 * branch on what was stored, so kind, range and choices must agree.
 */
#include "parameters/ParameterDeclaration.h"

#include <cmath>

namespace wavelith
{
ParameterDeclaration ParameterDeclaration::number (const juce::String& id, juce::NormalisableRange<float> range,
                                                   float defaultValue, const juce::String& unit)
{
    ParameterDeclaration d;
    d.id = id;
    d.range = range;
    d.defaultValue = defaultValue;
    d.unit = unit;
    return d;
}

ParameterDeclaration ParameterDeclaration::toggle (const juce::String& id, bool defaultOn)
{
    ParameterDeclaration d;
    d.id = id;
    d.kind = Kind::toggle;
    // `getStepNames` recognises a float switch by exactly this range and interval.
    d.range = juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f, 1.0f);
    d.defaultValue = defaultOn ? 1.0f : 0.0f;
    return d;
}

ParameterDeclaration ParameterDeclaration::choiceOf (const juce::String& id, const juce::StringArray& choices, int defaultIndex)
{
    ParameterDeclaration d;
    d.id = id;
    d.kind = Kind::choice;
    d.choices = choices;
    d.range = juce::NormalisableRange<float> (0.0f, (float) (choices.size() - 1), 1.0f, 1.0f);
    d.defaultValue = (float) defaultIndex;
    return d;
}

ParameterDeclaration ParameterDeclaration::keptBySession() const
{
    auto d = *this;
    d.inPresets = false;
    d.inAB = false;
    return d;
}

int ParameterDeclaration::getNumSteps() const noexcept
{
    // Both ends count, hence the + 1: three choices span 0 to 2, giving 2 / 1 + 1 = 3.
    return isStepped() ? juce::roundToInt ((range.end - range.start) / range.interval) + 1 : 0;
}

juce::String ParameterDeclaration::toText (float plainValue) const
{
    switch (kind)
    {
        case Kind::choice:
            return choices[juce::jlimit (0, choices.size() - 1, juce::roundToInt (plainValue))];

        case Kind::toggle:
            return plainValue >= 0.5f ? "on" : "off";

        case Kind::continuous:
            break;
    }

    // As many decimals as the interval has, so that the text reads back to the same step.
    const auto decimals = range.interval > 0.0f ? juce::jlimit (0, 6, (int) std::ceil (-std::log10 (range.interval) - 1.0e-6)) : 6;
    // An interval of 0.01 gives 2 decimals; the 1.0e-6 keeps a logarithm rounded slightly above 2
    // from giving 3. Without an interval there are 6.
    return juce::String (range.snapToLegalValue (plainValue), decimals) + unit;
}

std::unique_ptr<juce::RangedAudioParameter> ParameterDeclaration::create (std::shared_ptr<ChangeCountingParameter::Counter> counter) const
{
    const juce::ParameterID parameterID { id, 0 };

    if (kind == Kind::choice)
        return std::make_unique<juce::AudioParameterChoice> (parameterID, id, choices, juce::roundToInt (defaultValue));

    // Choices and bool parameters return before the counter is looked at, so setting them is never
    // counted.
    if (isBoolParameter)
        return std::make_unique<juce::AudioParameterBool> (parameterID, id, defaultValue >= 0.5f);

    // ChangeCountingParameter dereferences its counter on every setting, so a null one must end in
    // the plain float below.
    if (counter != nullptr)
        return std::make_unique<ChangeCountingParameter> (id, range, defaultValue, std::move (counter));

    return std::make_unique<juce::AudioParameterFloat> (parameterID, id, range, defaultValue);
}

LinkableDeclaration LinkableDeclaration::of (const ParameterDeclaration& perChannel)
{
    LinkableDeclaration pair { ParameterDeclaration::toggle (perChannel.id + "_is_linked", true), { perChannel, perChannel } };
    pair.channels[0].id = perChannel.id + "_ch0";
    pair.channels[1].id = perChannel.id + "_ch1";
    // `toggle` leaves both flags true, so the link takes over the channels' flags; otherwise a
    // preset could relink a pair whose values it does not hold.
    pair.isLinked.inPresets = perChannel.inPresets;
    pair.isLinked.inAB = perChannel.inAB;
    return pair;
}

} // namespace wavelith
