#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

namespace wavelith::lv2
{
//==============================================================================
/**
    One host parameter as an LV2 control input port: what the bundle's metadata says of it and
    how a port value becomes the parameter's value.

    Port values are plain values (dB, percent, the choice's index, 0 or 1 for switches), as the
    parameter's text shows them.
*/
struct ControlPort
{
    enum class Kind
    {
        continuous,  ///< any value of the range
        toggled,     ///< a switch: 0 or 1 (lv2:toggled)
        enumeration  ///< a choice: the index of one of `labels` (lv2:integer, lv2:enumeration)
    };

    juce::RangedAudioParameter* parameter = nullptr;
    juce::String symbol;
    Kind kind = Kind::continuous;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;

    /** The parameter's unit as its declaration names it ("dB", "%", "ms"), empty for none. */
    juce::String unit;

    /** The choice's settings, one per index, for an enumeration. */
    juce::StringArray labels;

    /** The parameter's normalised value for a port value: clamped to the range, rounded for a
        switch or a choice. A NaN gives the default. Real-time safe.
    */
    float toNormalised (float portValue) const noexcept;

    /** The port value that shows the parameter's present value. */
    float getPortValue() const noexcept;

    /** An LV2 symbol for a parameter ID: every character that may not stand in a symbol
        (anything but letters, digits and '_') becomes '_', and a leading digit gets a '_' before it.
    */
    static juce::String symbolFor (const juce::String& parameterID);
};

//==============================================================================
/**
    The ports of the plug-in's LV2 form, in index order: one control input per host parameter,
    in host order (so a parameter's index is its port's), then the stereo audio input and
    output, the latency output and the enable switch (lv2:enabled, off means bypassed).

    Built from the processor's parameters (range, default) and their declarations (kind, unit,
    choices: ParameterDeclaration), so it follows whatever parameters the plug-in declares.
*/
class PortLayout
{
public:
    /** Describes every parameter of `processor`; each must be a declared RangedAudioParameter.

        @throws std::logic_error when a parameter is not ranged or not declared, or two IDs give
                one symbol
    */
    explicit PortLayout (juce::AudioProcessor& processor);

    static constexpr int numChannels = 2;

    std::uint32_t getNumControls() const noexcept { return (std::uint32_t) controls.size(); }
    std::uint32_t getAudioInput (int channel) const noexcept { return getNumControls() + (std::uint32_t) channel; }
    std::uint32_t getAudioOutput (int channel) const noexcept { return getNumControls() + 2 + (std::uint32_t) channel; }
    std::uint32_t getLatencyPort() const noexcept { return getNumControls() + 4; }
    std::uint32_t getEnabledPort() const noexcept { return getNumControls() + 5; }
    std::uint32_t getNumPorts() const noexcept { return getNumControls() + 6; }

    /** The symbols of the ports after the controls. */
    static constexpr const char* audioInputSymbols[numChannels] { "audio_in_1", "audio_in_2" };
    static constexpr const char* audioOutputSymbols[numChannels] { "audio_out_1", "audio_out_2" };
    static constexpr const char* latencySymbol = "latency";
    static constexpr const char* enabledSymbol = "enabled";

    /** The control inputs, in host order. */
    std::vector<ControlPort> controls;
};
} // namespace wavelith::lv2
