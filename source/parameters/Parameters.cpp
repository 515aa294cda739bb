/*
 * Builds the plug-in's host parameters from one set of declarations. The declarations are
 * constructed on first use and index themselves twice, by host order and by ID. The constructor
 * then creates a real parameter from each of them, gathers all of them in one layout and hands
 * that to the value tree state, keeping typed pointers for direct reading. The knots are declared
 * here and once more inside SplineParameters, so both calls must be given the same prefix, ranges
 * and enabled-by-default function.
 */
#include "parameters/Parameters.h"

#include "parameters/ParameterLayoutHelpers.h"
#include "polyrate/OversamplingSettings.h"

namespace wavelith
{
const juce::Identifier WavelithParameters::stateType { "WAVELITH-PARAMETERS" };

namespace
{
using Declaration = ParameterDeclaration;

// The knots' ranges and which knots start enabled: the declarations and the knot parameters'
// views are made from these same values. (Functions: the declarations may be built before
// this file's statics are.)
juce::NormalisableRange<float> knotRangeX() { return { -2.0f, 2.0f, 0.0001f, 1.0f }; }
juce::NormalisableRange<float> knotRangeY() { return { -2.0f, 2.0f, 0.0001f, 1.0f }; }
juce::NormalisableRange<float> knotRangeTangent() { return { -20.0f, 20.0f, 0.01f, 1.0f }; }

// One choice per order the oversampling library has filters for: "1x" (none) to "32x".
juce::StringArray oversamplingChoices()
{
    juce::StringArray choices;

    // The bound is inclusive and starts at 0, so a choice's index is the order itself and its
    // label is two to that power: index 3 reads "8x".
    for (std::uint32_t order = 0; order <= polyrate::maxSupportedOrder; ++order)
        choices.add (juce::String (1u << order) + "x");

    return choices;
}

bool isKnotEnabledByDefault (int knotIndex)
{
    // Indices count from 0, so these are the knots with the ID suffixes _k8, _k10 and _k12. Their
    // default positions 8/16, 10/16 and 12/16 of the range -2 to 2 put them at 0, 0.5 and 1.
    return knotIndex == 7 || knotIndex == 9 || knotIndex == 11;
}
} // namespace

//==============================================================================
WavelithParameters::Declarations::Declarations()
    : midSide ([]
      {
          auto d = Declaration::toggle ("Mid-Side", false);
          d.isBoolParameter = true;
          return d;
      }()),
      smoothingTime (Declaration::number ("Smoothing-Time", { 0.0f, 500.0f, 1.0f, 1.0f }, 50.0f, "ms")),
      oversampling (Declaration::choiceOf ("Oversampling", oversamplingChoices(), 0).keptBySession()),
      linearPhase (Declaration::toggle ("Linear-Phase-Oversampling", false).keptBySession()),
      symmetry (LinkableDeclaration::of (Declaration::toggle ("Symmetry", true))),
      wet (LinkableDeclaration::of (Declaration::number ("Wet", { 0.0f, 100.0f, 1.0f, 1.0f }, 100.0f, "%"))),
      inputGain (LinkableDeclaration::of (Declaration::number ("Input-Gain", { -48.0f, 48.0f, 0.01f, 1.0f }, 0.0f, "dB"))),
      outputGain (LinkableDeclaration::of (Declaration::number ("Output-Gain", { -48.0f, 48.0f, 0.01f, 1.0f }, 0.0f, "dB"))),
      knots (SplineParameters::declareKnots ({}, knotRangeX(), knotRangeY(), knotRangeTangent(), isKnotEnabledByDefault))
{
    // Host order is creation order: Wet comes before the gains although the members list it last.
    inHostOrder = { &midSide, &smoothingTime, &oversampling, &linearPhase };

    // Each linkable parameter takes three places in a row: 4 single parameters, 4 times 3 here and
    // 15 knots of 10 give the 166.
    for (const auto* pair : { &symmetry, &wet, &inputGain, &outputGain })
        inHostOrder.insert (inHostOrder.end(), { &pair->isLinked, &pair->channels[0], &pair->channels[1] });

    for (const auto& knot : knots)
    {
        // These addresses point into the knots vector and this object's own members, so the vector
        // must not grow or be reassigned afterwards.
        inHostOrder.insert (inHostOrder.end(), { &knot.enabled, &knot.linked });

        for (const auto& channel : knot.channels)
            inHostOrder.insert (inHostOrder.end(), { &channel.x, &channel.y, &channel.tangent, &channel.smoothness });
    }

    for (const auto* declaration : inHostOrder)
        byID.emplace (declaration->id, declaration);
}

const ParameterDeclaration* WavelithParameters::Declarations::find (const juce::String& parameterID) const
{
    const auto found = byID.find (parameterID);
    return found != byID.end() ? found->second : nullptr;
}

const WavelithParameters::Declarations& WavelithParameters::getDeclarations()
{
    // A function-local static is initialised by the first caller while concurrent callers wait, so
    // it also works during the start-up of other files' statics.
    static const Declarations declarations;
    return declarations;
}

//==============================================================================
WavelithParameters::WavelithParameters (juce::AudioProcessor& processor)
{
    const auto& declared = getDeclarations();
    ParameterLayout layout;

    // In the declarations' host order (ParameterLayoutTest holds the two together).
    midSide = addDeclared<juce::AudioParameterBool> (layout, declared.midSide);
    smoothingTime = addDeclared<juce::AudioParameterFloat> (layout, declared.smoothingTime);
    oversampling.order = addDeclared<juce::AudioParameterChoice> (layout, declared.oversampling);
    oversampling.linearPhase = addDeclaredSwitch (layout, declared.linearPhase);
    symmetry = addDeclaredSwitches (layout, declared.symmetry);
    wet = addDeclaredFloats (layout, declared.wet);
    inputGain = addDeclaredFloats (layout, declared.inputGain);
    outputGain = addDeclaredFloats (layout, declared.outputGain);

    // The empty prefix matches the one given to declareKnots above, which keeps the IDs equal. No
    // fixed knots are passed, so all shaper slots are left to the parameters.
    spline = std::make_unique<SplineParameters> (juce::String(), layout, knotRangeX(), knotRangeY(), knotRangeTangent(),
                                                 isKnotEnabledByDefault, std::vector<FixedKnot>());

    // Moving the layout passes on ownership of the parameters, not their addresses, so the
    // pointers stored above stay valid. Anything added to the layout after this would never reach
    // the processor.
    valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr, stateType, std::move (layout));
}

} // namespace wavelith
