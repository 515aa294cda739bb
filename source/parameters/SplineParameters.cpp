#include "parameters/SplineParameters.h"

#include "parameters/ParameterLayoutHelpers.h"

using wavelith::addFloatParameter;

SplineParameters::SplineParameters (const juce::String& prefix,
                                    juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                    juce::NormalisableRange<float> rangeXToUse,
                                    juce::NormalisableRange<float> rangeYToUse,
                                    juce::NormalisableRange<float> rangeTangentToUse,
                                    std::function<bool (int)> isKnotEnabledByDefault,
                                    std::vector<FixedKnot> fixedKnotsToUse)
    : fixedKnots (std::move (fixedKnotsToUse)),
      rangeX (rangeXToUse),
      rangeY (rangeYToUse),
      rangeTangent (rangeTangentToUse)
{
    const juce::NormalisableRange<float> rangeSmoothness (0.0f, 1.0f, 0.01f, 1.0f);

    // The default tangent is the slope of the line through the default knots.
    const auto defaultTangent = (rangeY.end - rangeY.start) / (rangeX.end - rangeX.start);

    knotParameters.reserve ((size_t) numKnots);

    for (int i = 0; i < numKnots; ++i)
    {
        const auto knotSuffix = "_k" + juce::String (i + 1);
        KnotParameters knot;

        const auto enabledByDefault = isKnotEnabledByDefault (i);
        knot.enabled = WrappedBoolParameter::createSwitch (layout, prefix + "enabled" + knotSuffix, enabledByDefault);
        knot.linked = WrappedBoolParameter::createSwitch (layout, prefix + "linked" + knotSuffix, true);

        // Knot n sits at n / 16 of the ranges, so the defaults lie evenly on the identity line.
        const float position = (float) (i + 1) / (float) (numKnots + 1);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto suffix = knotSuffix + (channel == 0 ? "_ch0" : "_ch1");
            auto& values = knot.channels[(size_t) channel];
            values.x = addFloatParameter (layout, prefix + "X" + suffix, rangeX, rangeX.convertFrom0to1 (position));
            values.y = addFloatParameter (layout, prefix + "Y" + suffix, rangeY, rangeY.convertFrom0to1 (position));
            values.tangent = addFloatParameter (layout, prefix + "Tangent" + suffix, rangeTangent, defaultTangent);
            values.smoothness = addFloatParameter (layout, prefix + "Smoothness" + suffix, rangeSmoothness, 1.0f);
        }

        knot.previousLinked = false;
        knot.previousEnabled = false;
        knotParameters.push_back (knot);
    }
}
