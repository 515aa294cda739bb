#pragma once

#include "processor/EditHistory.h"

#include <array>
#include <functional>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    Two complete sets of parameter values, A and B, to compare by ear: the active set is what
    the parameters hold, the other one is kept here. The sets hold the parameters the owner
    names (in this plug-in every one but the session's own choices, the oversampling pair, as
    their declarations say); switching leaves the others alone.

    Switching and copying are steps of the edit history; they set the parameters as change
    gestures the host sees, as automation would move them while audio runs. The inactive set
    travels with the host's state as a child of the saved tree (see createState()), which
    earlier versions keep without effect; a state without it makes A and B equal.

    Switching and copying belong to the message thread; the state functions may come from the
    thread the host saves or restores the state on.
*/
class ABComparison : public juce::ChangeBroadcaster
{
public:
    enum class Slot
    {
        a,
        b
    };

    /** The type of the saved child; "active" tells the active set ("A" or "B"), "presetName"
        and "removeDc" the inactive set's tree properties, one "PARAM" child per parameter of the
        inactive set (attributes "id" and "value", a plain value).
    */
    static const juce::Identifier stateType;

    /** Compares the parameters of the processor for which `isCompared` is true. A and B start
        equal, with A active. Each set also keeps its own preset's name and "Remove DC" (the
        state tree's stateProperties::presetName and removeDc, which the active set's are): they
        move with the values when switching and copying, so each set shows its own preset and
        "modified" mark. The processor, its state and the history must outlive this.
    */
    ABComparison (juce::AudioProcessor& processor,
                  juce::AudioProcessorValueTreeState& state,
                  const std::function<bool (const juce::RangedAudioParameter&)>& isCompared,
                  EditHistory& history);

    //==============================================================================
    /** The set the parameters hold. */
    Slot getActiveSlot() const;

    /** Makes the other set the active one: the parameters take its values and the present
        ones are kept as the other set. One undo step; nothing happens when `slot` is active.
    */
    void switchTo (Slot slot);

    /** Gives the set `to` the values of the set `from`. One undo step; nothing happens when the
        two are equal already. Copying into the active set sets the parameters.
    */
    void copy (Slot from, Slot to);

    /** The name of the preset of one set (as stateProperties::presetName holds it). */
    juce::String getPresetName (Slot slot) const;

    /** The plain values of one set, in the order of getParameters(). */
    std::vector<float> getValues (Slot slot) const;

    /** The parameters the sets hold, in host order. */
    const std::vector<juce::RangedAudioParameter*>& getParameters() const noexcept { return parameters; }

    //==============================================================================
    /** The child to save with the state, or an invalid tree when the sets are equal and A is
        active (a state without the child loads that way).
    */
    juce::ValueTree createState() const;

    /** Takes the sets from a restored state, after the parameters were restored: the active
        set is what they hold now, the inactive one comes from `state` (a child made by
        createState()). An invalid tree makes A and B equal, with A active. Values of the child
        that are no number are left at the active set's; the others are kept within range. A
        child without the tree properties (saved by an earlier version) gives the inactive set
        the active one's.
    */
    void restoreState (const juce::ValueTree& state);

private:
    // The set's preset name and "Remove DC", in the order of slotProperties (ABComparison.cpp).
    using TreeProperties = std::array<juce::var, 2>;

    struct Model
    {
        Slot active = Slot::a;
        std::vector<float> inactive;
        TreeProperties inactiveProperties;

        bool operator== (const Model& other) const
        {
            return active == other.active && inactive == other.inactive && inactiveProperties == other.inactiveProperties;
        }
    };

    class ModelChange;

    std::vector<float> readParameters() const;
    void applyToParameters (const std::vector<float>& values);
    TreeProperties readProperties() const;
    void applyProperties (const TreeProperties& properties);
    Model getModel() const;
    void setModel (const Model& newModel);

    std::vector<juce::RangedAudioParameter*> parameters;
    juce::AudioProcessorValueTreeState& state;
    EditHistory& history;
    juce::CriticalSection lock;
    Model model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABComparison)
};

} // namespace wavelith
