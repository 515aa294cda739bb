#pragma once

#include "parameters/KnotParameters.h"
#include "parameters/KnotSet.h"
#include "parameters/ParameterDeclaration.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    The 150 host parameters of the transfer curve: 15 knots of ten parameters each, appended to
    the processor's layout after the global parameters.

    It keeps typed views of every knot parameter for the audio path, which loads them into the
    shaper once per block, and for the editor, which draws and edits them; and the value ranges
    that every knot's X, Y and Tangent share, so that both convert values alike.
*/
class SplineParameters
{
public:
    static constexpr int numKnots = 15;

    /** The declarations of one knot's parameters, in host order: enabled, linked, then channel
        0's X, Y, Tangent and Smoothness, then channel 1's.
    */
    struct KnotDeclarations
    {
        ParameterDeclaration enabled, linked;

        struct Channel
        {
            ParameterDeclaration x, y, tangent, smoothness;
        };

        std::array<Channel, 2> channels;
    };

    /** The knot parameters' declarations, knot 1 first: the one place their IDs, ranges and
        defaults are written. The constructor builds its parameters from the same call.
    */
    static std::vector<KnotDeclarations> declareKnots (const juce::String& prefix,
                                                       juce::NormalisableRange<float> rangeX,
                                                       juce::NormalisableRange<float> rangeY,
                                                       juce::NormalisableRange<float> rangeTangent,
                                                       const std::function<bool (int)>& isKnotEnabledByDefault);

    /** Creates the knot parameters in host order and appends each to the layout as it is made.

        @param prefix                  put in front of every parameter ID (empty in this plug-in)
        @param layout                  the processor's parameter layout
        @param rangeX, rangeY, rangeTangent
                                       the ranges of every knot's X, Y and Tangent parameters
        @param isKnotEnabledByDefault  tells, for a knot index 0..14, whether the knot starts enabled
        @param fixedKnots              knots without parameters that always take part in the curve
    */
    SplineParameters (const juce::String& prefix,
                      juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                      juce::NormalisableRange<float> rangeX,
                      juce::NormalisableRange<float> rangeY,
                      juce::NormalisableRange<float> rangeTangent,
                      std::function<bool (int)> isKnotEnabledByDefault,
                      std::vector<FixedKnot> fixedKnots);

    /** Reads every knot parameter once and builds the curve's knot set from that reading: the
        one place that decides which knots take part, in which slot and on which lane.

        Any thread: lock-free atomic reads, no allocation. The audio path takes the set through
        readTargets(), the editor draws it.
    */
    void readKnotSet (KnotSet& set) const noexcept;

    /** What the audio path hands the shaper (SplineShaper::setTargets). */
    struct Targets
    {
        /** The knot set; its slots are the targets, numSlots the number of active knots. */
        const KnotSet& set;

        /** Whether the set was read again (else it is the one the last call gave). */
        bool changed;

        /** Whether the curve must jump to the set: a knot was enabled, disabled, linked or
            unlinked since the last reading.
        */
        bool snap;
    };

    /** The knot set for the audio path, read again only when a knot parameter has been set
        since the last reading began, that reading left changed switches to take up (only the
        first changed knot is taken up per reading), or `always` is set: one atomic load
        otherwise instead of 150 parameters.

        Audio thread (one reader): no allocation, no lock. The set stays valid until the next call.
    */
    Targets readTargets (bool always = false) noexcept;

    /** Reads the targets and loads them into the shaper, snapping it as readTargets says.

        @returns the number of active knots, that is of target slots written
    */
    int updateTargets (SplineShaper& shaper) noexcept;

    /** updateTargets, skipped when it would change nothing: when the shaper is the one the last
        call loaded and readTargets finds nothing new. The shaper's targets and fixed knots must
        not be written by anyone else in between.

        @returns the number of active knots, as updateTargets does
    */
    int updateTargetsIfChanged (SplineShaper& shaper) noexcept;

    std::vector<KnotParameters> knotParameters;
    std::vector<FixedKnot> fixedKnots;
    juce::NormalisableRange<float> rangeX;
    juce::NormalisableRange<float> rangeY;
    juce::NormalisableRange<float> rangeTangent;

    /** The units of every knot's X and Y values, shown by the editor (the curve view's readout,
        the knot panel's knobs); empty in this plug-in.
    */
    juce::String xUnit, yUnit;

private:
    /** Counts every setting of a knot parameter (each of them shares it). */
    std::shared_ptr<ChangeCountingParameter::Counter> changes = std::make_shared<ChangeCountingParameter::Counter> (0u);

    /** What the last readTargets read, and from which count on. */
    struct LastReading
    {
        bool valid = false;
        std::uint32_t changeCount = 0;
        bool switchesPending = false; // a changed knot's switches are left for the next reading
    };

    LastReading lastReading;
    KnotSet targetSet;
    const SplineShaper* loadedShaper = nullptr; // the shaper updateTargetsIfChanged loaded last
};

} // namespace wavelith
