/*
 * Carries settings between a Preset and the processor, whose parameters hold most of them while
 * "Remove DC" and the preset's name are properties of the state tree. Applying, capturing and
 * comparing walk the same set of parameters through forEachPresetParameter. Applying and comparing
 * also share normalisedTarget, so a parameter matches when it stands where a load would put it.
 */
#include "presets/PresetApplication.h"

#include "processor/StateProperties.h"
#include "processor/WavelithAudioProcessor.h"

#include <cmath>

namespace wavelith
{
namespace
{
// The normalised value a preset's plain value becomes in the parameter: clamped to its range and
// snapped to its step, as the parameter itself would store it.
float normalisedTarget (const juce::RangedAudioParameter& parameter, const Preset& preset)
{
    const auto found = preset.values.find (parameter.paramID);
    const auto normalised = found != preset.values.end() ? parameter.convertTo0to1 (found->second)
                                                         : parameter.getDefaultValue();
    // The trip to plain units and back lands on a value the range can hold: in a range of 0 to 4,
    // a preset's 5 is clamped to 4 and gives 1.0.
    return parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised));
}

template <typename Function>
void forEachPresetParameter (const WavelithAudioProcessor& processor, Function&& function)
{
    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! isKeptAcrossPresets (parameter->paramID))
                function (*parameter);
}

juce::ValueTree stateTree (const WavelithAudioProcessor& processor)
{
    // The returned ValueTree is a handle to the same shared data, so a property set through this
    // copy changes the processor's own state.
    return processor.parameters.valueTreeState->state;
}
} // namespace

bool isKeptAcrossPresets (const juce::String& parameterID)
{
    // An ID without a declaration counts as not kept, so presets cover it.
    const auto* declaration = WavelithParameters::getDeclarations().find (parameterID);
    return declaration != nullptr && ! declaration->inPresets;
}

void applyPreset (WavelithAudioProcessor& processor, const Preset& preset)
{
    forEachPresetParameter (processor, [&] (juce::RangedAudioParameter& parameter)
    {
        const auto target = normalisedTarget (parameter, preset);

        // A parameter already at its target gets no gesture and no notification, which keeps it
        // out of the host's automation.
        if (parameter.getValue() == target)
            return;

        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (target);
        parameter.endChangeGesture();
    });

    auto tree = stateTree (processor);
    tree.setProperty (stateProperties::removeDc, preset.removeDc, nullptr);
    tree.setProperty (stateProperties::presetName, preset.name, nullptr);
}

Preset capturePreset (const WavelithAudioProcessor& processor, const juce::String& name, const juce::String& category)
{
    Preset preset;
    preset.name = name;
    preset.category = category;
    preset.removeDc = stateProperties::isSwitchOn (stateTree (processor), stateProperties::removeDc);

    forEachPresetParameter (processor, [&] (juce::RangedAudioParameter& parameter)
    {
        // Parameters at their defaults are written too, so the captured preset does not depend on
        // what the defaults are when it is applied.
        preset.values[parameter.paramID] = parameter.convertFrom0to1 (parameter.getValue());
    });

    return preset;
}

bool matchesPreset (const WavelithAudioProcessor& processor, const Preset& preset)
{
    if (stateProperties::isSwitchOn (stateTree (processor), stateProperties::removeDc) != preset.removeDc)
        return false;

    auto matches = true;

    forEachPresetParameter (processor, [&] (juce::RangedAudioParameter& parameter)
    {
        // Half a step of the finest parameter (0.0001 of 4): values the user cannot tell apart.
        matches = matches && std::abs (parameter.getValue() - normalisedTarget (parameter, preset)) < 1.0e-5f;
    });

    return matches;
}

juce::String getCurrentPresetName (const WavelithAudioProcessor& processor)
{
    return stateTree (processor).getProperty (stateProperties::presetName).toString();
}

void setCurrentPresetName (WavelithAudioProcessor& processor, const juce::String& name)
{
    stateTree (processor).setProperty (stateProperties::presetName, name, nullptr);
}
} // namespace wavelith
