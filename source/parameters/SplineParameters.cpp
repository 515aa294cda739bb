#include "parameters/SplineParameters.h"

#include "parameters/ParameterLayoutHelpers.h"
#include "dsp/SplineShaper.h"

#include <algorithm>

namespace wavelith
{
std::vector<SplineParameters::KnotDeclarations> SplineParameters::declareKnots (const juce::String& prefix,
                                                                                juce::NormalisableRange<float> rangeX,
                                                                                juce::NormalisableRange<float> rangeY,
                                                                                juce::NormalisableRange<float> rangeTangent,
                                                                                const std::function<bool (int)>& isKnotEnabledByDefault)
{
    const juce::NormalisableRange<float> rangeSmoothness (0.0f, 1.0f, 0.01f, 1.0f);

    // The default tangent is the slope of the line through the default knots.
    const auto defaultTangent = (rangeY.end - rangeY.start) / (rangeX.end - rangeX.start);

    std::vector<KnotDeclarations> knots;
    knots.reserve ((size_t) numKnots);

    for (int i = 0; i < numKnots; ++i)
    {
        const auto knotSuffix = "_k" + juce::String (i + 1);
        KnotDeclarations knot;
        knot.enabled = ParameterDeclaration::toggle (prefix + "enabled" + knotSuffix, isKnotEnabledByDefault (i));
        knot.linked = ParameterDeclaration::toggle (prefix + "linked" + knotSuffix, true);

        // Knot n sits at n / 16 of the ranges, so the defaults lie evenly on the identity line.
        const float position = (float) (i + 1) / (float) (numKnots + 1);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto suffix = knotSuffix + (channel == 0 ? "_ch0" : "_ch1");
            knot.channels[(size_t) channel] = {
                ParameterDeclaration::number (prefix + "X" + suffix, rangeX, rangeX.convertFrom0to1 (position)),
                ParameterDeclaration::number (prefix + "Y" + suffix, rangeY, rangeY.convertFrom0to1 (position)),
                ParameterDeclaration::number (prefix + "Tangent" + suffix, rangeTangent, defaultTangent),
                ParameterDeclaration::number (prefix + "Smoothness" + suffix, rangeSmoothness, 1.0f)
            };
        }

        knots.push_back (std::move (knot));
    }

    return knots;
}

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
    knotParameters.reserve ((size_t) numKnots);

    for (const auto& declared : declareKnots (prefix, rangeX, rangeY, rangeTangent, isKnotEnabledByDefault))
    {
        KnotParameters knot;
        knot.enabled = addDeclaredSwitch (layout, declared.enabled, changes);
        knot.linked = addDeclaredSwitch (layout, declared.linked, changes);

        for (size_t channel = 0; channel < 2; ++channel)
        {
            const auto& from = declared.channels[channel];
            auto& values = knot.channels[channel];
            values.x = addDeclared<juce::AudioParameterFloat> (layout, from.x, changes);
            values.y = addDeclared<juce::AudioParameterFloat> (layout, from.y, changes);
            values.tangent = addDeclared<juce::AudioParameterFloat> (layout, from.tangent, changes);
            values.smoothness = addDeclared<juce::AudioParameterFloat> (layout, from.smoothness, changes);
        }

        knot.previousLinked = false;
        knot.previousEnabled = false;
        knotParameters.push_back (knot);
    }
}

void SplineParameters::readKnotSet (KnotSet& set) const noexcept
{
    static_assert (numKnots == KnotSet::maxKnots, "one shaper slot per knot parameter set");

    int slot = 0;

    for (const auto& fixed : fixedKnots)
    {
        if (slot == KnotSet::maxKnots)
            break;

        set.slots[(size_t) slot++] = { Double2 ((double) fixed.x), Double2 ((double) fixed.y),
                                       Double2 ((double) fixed.tangent), Double2 ((double) fixed.smoothness) };
    }

    set.numFixed = slot;

    // Every switch and value is read once: the slots built here, the knots the editor draws and
    // the switches the change test looks at are one and the same reading, even when the host
    // changes a parameter in between.
    const auto numSets = std::min (knotParameters.size(), (size_t) KnotSet::maxKnots);

    for (size_t i = 0; i < numSets; ++i)
    {
        const auto knot = knotParameters[i].read();
        set.knots[i] = knot;

        if (! knot.enabled || slot == KnotSet::maxKnots)
            continue;

        const auto& lane0 = knot.channels[KnotParameters::sourceChannel (knot.linked, 0)];
        const auto& lane1 = knot.channels[KnotParameters::sourceChannel (knot.linked, 1)];
        const auto both = [] (float a, float b) noexcept { return Double2 ((double) a, (double) b); };

        set.slots[(size_t) slot++] = { both (lane0.x, lane1.x), both (lane0.y, lane1.y),
                                       both (lane0.tangent, lane1.tangent),
                                       both (lane0.smoothness, lane1.smoothness) };
    }

    set.numSlots = slot;
}

SplineParameters::Targets SplineParameters::readTargets (bool always) noexcept
{
    // Loaded before the values: a setting that lands during the reading shows as a change later.
    const auto changeCount = changes->load (std::memory_order_acquire);

    if (! always && lastReading.valid && ! lastReading.switchesPending && changeCount == lastReading.changeCount)
        return { targetSet, false, false };

    readKnotSet (targetSet);

    // A knot that appeared, vanished or changed its source lane moves other knots to other slots
    // or lanes; gliding between unrelated knots would sweep the curve through random shapes, so
    // the curve jumps instead. Only the first changed knot is taken up per reading; any later
    // one still differs from its remembered switches and snaps again next time.
    const auto numSets = std::min (knotParameters.size(), (size_t) KnotSet::maxKnots);
    auto snap = false, switchesPending = false;

    for (size_t i = 0; i < numSets && ! snap; ++i)
    {
        if (knotParameters[i].haveFlagsChanged (targetSet.knots[i]))
        {
            snap = true;
            switchesPending = i + 1 < numSets;
        }
    }

    lastReading = { true, changeCount, switchesPending };
    return { targetSet, true, snap };
}

int SplineParameters::updateTargets (SplineShaper& shaper) noexcept
{
    const auto targets = readTargets (true);
    shaper.setTargets (targets.set.slots.data(), targets.set.numSlots, targets.set.numFixed, targets.snap);
    loadedShaper = &shaper;
    return targets.set.numSlots;
}

int SplineParameters::updateTargetsIfChanged (SplineShaper& shaper) noexcept
{
    const auto targets = readTargets (&shaper != loadedShaper);

    if (targets.changed)
        shaper.setTargets (targets.set.slots.data(), targets.set.numSlots, targets.set.numFixed, targets.snap);

    loadedShaper = &shaper;
    return targets.set.numSlots;
}

} // namespace wavelith
