#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelith
{
//==============================================================================
/**
    The tooltip of a control bound to a parameter: the parameter's name (its ID, as hosts show
    it), its present value with the unit its declaration gives, and what it does, for example

        Input-Gain_ch0: 3.50dB
        The level into the curve: more drives it harder.

    The control's owner says what it does; Attached tells it which parameter the control is
    bound to now (a linked channel-1 knob names channel 0's). The text is made when the tooltip
    shows, so it gives the value of that moment.
*/
class ParameterTooltip
{
public:
    /** What the control does, shown under its parameter and value. */
    void describe (const juce::String& whatItDoes) { description = whatItDoes; }

    /** The parameter the control is bound to now; null for none. */
    void bindTo (juce::RangedAudioParameter* parameter) noexcept { bound = parameter; }
    juce::RangedAudioParameter* getParameter() const noexcept { return bound; }

    /** The tooltip's text; without a parameter only what the control does. */
    juce::String getText() const;

    /** A parameter's present value as text, as its declaration writes it (with the unit). */
    static juce::String valueText (const juce::RangedAudioParameter& parameter);

private:
    juce::RangedAudioParameter* bound = nullptr;
    juce::String description;
};

//==============================================================================
/** A framework control whose tooltip is a ParameterTooltip. */
template <typename Base>
class WithParameterTooltip : public Base
{
public:
    using Base::Base;

    ParameterTooltip tooltip;

    juce::String getTooltip() override { return tooltip.getText(); }
};

} // namespace wavelith
