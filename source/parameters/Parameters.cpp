#include "parameters/Parameters.h"

#include "parameters/ParameterLayoutHelpers.h"
#include "parameters/SnappedBoolParameter.h"

namespace wavelith
{
const juce::Identifier WavelithParameters::stateType { "WAVELITH-PARAMETERS" };

namespace
{
using Layout = wavelith::ParameterLayout;
using wavelith::addFloatParameter;
using wavelith::addToLayout;

const juce::String channel0Suffix = "_ch0";
const juce::String channel1Suffix = "_ch1";
const juce::String linkSuffix = "_is_linked";

LinkableParameter<juce::AudioParameterFloat*> addLinkableFloat (Layout& layout, const juce::String& name,
                                                                juce::NormalisableRange<float> range,
                                                                float defaultValue)
{
    LinkableParameter<juce::AudioParameterFloat*> result;
    result.isLinked = WrappedBoolParameter::createSwitch (layout, name + linkSuffix, true);
    result.channels[0] = addFloatParameter (layout, name + channel0Suffix, range, defaultValue);
    result.channels[1] = addFloatParameter (layout, name + channel1Suffix, range, defaultValue);
    return result;
}
} // namespace

WavelithParameters::WavelithParameters (juce::AudioProcessor& processor)
{
    Layout layout;

    midSide = addToLayout (layout, std::make_unique<SnappedBoolParameter> (juce::ParameterID { "Mid-Side", 0 }, "Mid-Side", false));

    smoothingTime = addFloatParameter (layout, "Smoothing-Time", juce::NormalisableRange<float> (0.0f, 500.0f, 1.0f, 1.0f), 50.0f);

    oversampling.order = addToLayout (layout, std::make_unique<juce::AudioParameterChoice> (
                                                  juce::ParameterID { "Oversampling", 0 }, "Oversampling",
                                                  juce::StringArray { "1x", "2x", "4x", "8x", "16x", "32x" }, 0));

    oversampling.linearPhase = WrappedBoolParameter::createSwitch (layout, "Linear-Phase-Oversampling", false);

    symmetry.isLinked = WrappedBoolParameter::createSwitch (layout, "Symmetry" + linkSuffix, true);
    symmetry.channels[0] = WrappedBoolParameter::createSwitch (layout, "Symmetry" + channel0Suffix, true);
    symmetry.channels[1] = WrappedBoolParameter::createSwitch (layout, "Symmetry" + channel1Suffix, true);

    // Host order is creation order: Wet comes before the gains although the members list it last.
    wet = addLinkableFloat (layout, "Wet", juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f), 100.0f);
    inputGain = addLinkableFloat (layout, "Input-Gain", juce::NormalisableRange<float> (-48.0f, 48.0f, 0.01f, 1.0f), 0.0f);
    outputGain = addLinkableFloat (layout, "Output-Gain", juce::NormalisableRange<float> (-48.0f, 48.0f, 0.01f, 1.0f), 0.0f);

    spline = std::make_unique<SplineParameters> (
        juce::String(), layout,
        juce::NormalisableRange<float> (-2.0f, 2.0f, 0.0001f, 1.0f),
        juce::NormalisableRange<float> (-2.0f, 2.0f, 0.0001f, 1.0f),
        juce::NormalisableRange<float> (-20.0f, 20.0f, 0.01f, 1.0f),
        [] (int knotIndex) { return knotIndex == 7 || knotIndex == 9 || knotIndex == 11; },
        std::vector<FixedKnot>());

    valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr, stateType, std::move (layout));
}

} // namespace wavelith
