#pragma once

#include "parameters/LinkableParameter.h"
#include "parameters/OversamplingParameters.h"
#include "parameters/ParameterDeclaration.h"
#include "parameters/SplineParameters.h"

#include <map>
#include <memory>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    Every host parameter of the plug-in (166 in all), the knot parameters among them, and the
    value tree state that owns them and carries the saved state.

    The processor knows this type as WavelithAudioProcessor::Parameters. The pointers are
    non-owning views of parameters owned by the processor; the audio path reads their atomic
    values directly, everything else goes through the value tree state by ID.

    This folder starts here: getDeclarations() is every parameter's one declaration (ID, range,
    default, unit, whether presets and A/B hold it), in host order; the members view the
    parameters built from it; the knots follow in SplineParameters, the attachments
    (ValueAttachment: FloatAttachment, BoolAttachment) turn changes into message-thread
    callbacks.
*/
class WavelithParameters
{
public:
    /** The state tree's type, which is also the root tag of every saved state. */
    static const juce::Identifier stateType;

    //==============================================================================
    /** Every parameter's declaration, by what it is and in host order. The layout is built
        from it; presets, the A/B comparison, the renderer and other formats read it.
    */
    struct Declarations
    {
        Declarations();

        ParameterDeclaration midSide, smoothingTime, oversampling, linearPhase;
        LinkableDeclaration symmetry, wet, inputGain, outputGain;
        std::vector<SplineParameters::KnotDeclarations> knots;

        /** All of the above in host order: the order the host lists the parameters in. */
        std::vector<const ParameterDeclaration*> inHostOrder;

        /** The declaration of the parameter with this ID, or null. */
        const ParameterDeclaration* find (const juce::String& parameterID) const;

    private:
        // Presets and the preset manager look up every parameter on each change: a walk over
        // all 166 each time made that quadratic.
        std::map<juce::String, const ParameterDeclaration*> byID;

        JUCE_DECLARE_NON_COPYABLE (Declarations)
    };

    /** The plug-in's declarations, built once. Any thread. */
    static const Declarations& getDeclarations();

    /** Builds every parameter in host order and the value tree state that adds them to the
        processor. Must run inside the processor's constructor, before anything reads parameters.
    */
    explicit WavelithParameters (juce::AudioProcessor& processor);

    juce::AudioParameterBool* midSide = nullptr;
    juce::AudioParameterFloat* smoothingTime = nullptr;
    OversamplingParameters oversampling;
    LinkableParameter<WrappedBoolParameter> symmetry;
    LinkableParameter<juce::AudioParameterFloat*> inputGain;
    LinkableParameter<juce::AudioParameterFloat*> outputGain;
    LinkableParameter<juce::AudioParameterFloat*> wet;
    std::unique_ptr<SplineParameters> spline;
    std::unique_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
};

} // namespace wavelith
