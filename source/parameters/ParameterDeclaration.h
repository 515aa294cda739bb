#pragma once

#include "parameters/ChangeCountingParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace wavelith
{
//==============================================================================
/**
    Everything the plug-in says about one host parameter, in one place: its ID (also its name),
    its kind, plain range and default, the unit its values count in, and whether presets and
    the A/B comparison hold it.

    The layout creates each parameter from its declaration (create()); presets, the A/B
    comparison, the renderer's command line and other formats' metadata read the same
    declarations (WavelithParameters::getDeclarations()), so none of them keeps a list of its
    own. A plain value: declarations are built once and never change.
*/
struct ParameterDeclaration
{
    /** What a host and a format's metadata make of the parameter. */
    enum class Kind
    {
        continuous, ///< a number in `range`, snapped to its interval
        toggle,     ///< a switch: 0 (off) or 1 (on)
        choice      ///< an index into `choices`
    };

    juce::String id;
    Kind kind = Kind::continuous;

    /** The plain range: 0 to 1 in steps of 1 for a switch, 0 to the last index for a choice. */
    juce::NormalisableRange<float> range;
    float defaultValue = 0.0f;

    /** A choice's names, in index order. */
    juce::StringArray choices;

    /** What the plain value counts in ("dB", "%", "ms"), empty for none. Hosts are shown no
        label (the framework's default texts); the unit is for readers of text: the renderer's
        command line, preset files, a format's port metadata.
    */
    juce::String unit;

    /** Whether a preset sets the parameter; the session's own choices stay across presets. */
    bool inPresets = true;

    /** Whether the A/B comparison's sets hold the parameter; the session's own choices stay
        when switching.
    */
    bool inAB = true;

    /** Whether the switch is a juce::AudioParameterBool rather than a float parameter of range
        0 to 1 (only "Mid-Side", as hosts have always known it).
    */
    bool isBoolParameter = false;

    //==============================================================================
    /** A number in `range`, starting at `defaultValue`. */
    static ParameterDeclaration number (const juce::String& id, juce::NormalisableRange<float> range, float defaultValue,
                                        const juce::String& unit = {});

    /** A switch in the float form (0 to 1, step 1). */
    static ParameterDeclaration toggle (const juce::String& id, bool defaultOn);

    /** A choice of the given names, starting at index `defaultIndex`. */
    static ParameterDeclaration choiceOf (const juce::String& id, const juce::StringArray& choices, int defaultIndex);

    /** This declaration for a choice the session makes for itself (CPU cost, latency): neither
        presets nor the A/B comparison hold it.
    */
    ParameterDeclaration keptBySession() const;

    //==============================================================================
    /** Whether the parameter takes only whole steps (a switch or a choice). */
    bool isStepped() const noexcept { return kind != Kind::continuous; }

    /** The number of steps of a stepped parameter (2 for a switch), 0 for a continuous one. */
    int getNumSteps() const noexcept;

    /** A plain value as text: the choice's name, "on" or "off", or the number with its unit. */
    juce::String toText (float plainValue) const;

    /** Creates the parameter as a host sees it: name = ID, version hint 0, the framework's
        default texts. Given a counter, a float parameter counts its settings into it
        (ChangeCountingParameter).
    */
    std::unique_ptr<juce::RangedAudioParameter> create (std::shared_ptr<ChangeCountingParameter::Counter> counter = nullptr) const;
};

//==============================================================================
/** The three declarations of a per-channel pair: its link switch (on by default) and the two
    channels', with the suffixes "_is_linked", "_ch0" and "_ch1" after the pair's name.
*/
struct LinkableDeclaration
{
    ParameterDeclaration isLinked;
    std::array<ParameterDeclaration, 2> channels;

    /** The pair named `perChannel.id`, each channel declared as `perChannel` but for its ID. */
    static LinkableDeclaration of (const ParameterDeclaration& perChannel);
};

} // namespace wavelith
