/*
 * Holds the set that is not in use in a Model, while the active set lives only in the parameters
 * and the state tree. Switching and copying read one side, write the other as gestures and
 * property changes, then replace the Model where it differs, all inside one ScopedStep so that
 * undo takes every part back together. Saving writes the active letter and the inactive set as a
 * child tree; restoring rebuilds the Model from that child and from what the parameters hold by
 * then. The Model is read and replaced only as a whole, under a lock.
 */
#include "processor/ABComparison.h"

#include "parameters/PlainParameterValue.h"
#include "processor/StateProperties.h"
#include "processor/StatePropertyChange.h"

#include <algorithm>
#include <cmath>

namespace wavelith
{
namespace
{
const juce::Identifier activeProperty { "active" }, parameterType { "PARAM" }, idProperty { "id" }, valueProperty { "value" };

// The tree properties each set keeps of its own, as the tree names them and as the saved child
// does; a switch is held as a bool, a name as text.
const std::array<juce::Identifier, 2> slotProperties { stateProperties::presetName, stateProperties::removeDc };

// Brings a property to one type so that comparisons hold: a restored text "1" becomes true, and a
// missing property becomes false or an empty text.
juce::var normalised (size_t index, const juce::var& value)
{
    if (slotProperties[index] == stateProperties::removeDc)
        return value.isBool() ? (bool) value : (double) value >= 0.5;

    return value.toString();
}

// The saved child uses these letters as well as the step names, and restoreState() compares with
// them.
const char* nameOf (ABComparison::Slot slot)
{
    return slot == ABComparison::Slot::a ? "A" : "B";
}

// What the parameter would hold after being set to the plain value: stored sets hold only such
// values, so that a set switched in reads back exactly.
float toHoldableValue (const juce::RangedAudioParameter& parameter, double plainValue)
{
    // Limits while still a double, so a huge or infinite value ends at the range's edge: 12 in a
    // range of 0 to 10 gives 10. The caller must keep NaN out.
    const auto& range = parameter.getNormalisableRange();
    const auto clamped = (float) juce::jlimit ((double) range.start, (double) range.end, plainValue);
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (clamped));
}
} // namespace

const juce::Identifier ABComparison::stateType { "AB-COMPARISON" };

//==============================================================================
/** A change of the sets themselves, as a part of an undo step. */
class ABComparison::ModelChange : public juce::UndoableAction
{
public:
    ModelChange (ABComparison& ownerToUse, Model beforeToUse, Model afterToUse)
        : owner (ownerToUse), before (std::move (beforeToUse)), after (std::move (afterToUse))
    {
    }

    bool perform() override
    {
        // Replaces the whole model instead of toggling it, so performing again after the change
        // was already made gives the same result.
        owner.setModel (after);
        return true;
    }

    bool undo() override
    {
        owner.setModel (before);
        return true;
    }

    int getSizeInUnits() override
    {
        // Counts the values of both sets, so that the history's memory budget sees them: 50
        // parameters add 100 floats.
        return (int) (sizeof (*this) + (before.inactive.size() + after.inactive.size()) * sizeof (float));
    }

private:
    // A reference, so the action must not be performed or undone once the comparison is gone.
    ABComparison& owner;
    const Model before, after;
};

//==============================================================================
ABComparison::ABComparison (juce::AudioProcessor& processor,
                            juce::AudioProcessorValueTreeState& stateToUse,
                            const std::function<bool (const juce::RangedAudioParameter&)>& isCompared,
                            EditHistory& historyToUse)
    : state (stateToUse), history (historyToUse)
{
    // This order is fixed from here on: index i in every vector of values means parameters[i].
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (isCompared (*ranged))
                parameters.push_back (ranged);

    model.inactive = readParameters();
    model.inactiveProperties = readProperties();
}

//==============================================================================
ABComparison::Slot ABComparison::getActiveSlot() const
{
    return getModel().active;
}

void ABComparison::switchTo (Slot slot)
{
    const auto before = getModel();

    if (slot == before.active)
        return;

    const EditHistory::ScopedStep step (history, juce::String ("Switch to ") + nameOf (slot));
    // Must be read before the stored set is applied, which overwrites these values.
    const auto present = readParameters();
    const auto presentProperties = readProperties();
    applyToParameters (before.inactive);
    applyProperties (before.inactiveProperties);

    // With A active at 3 and B stored at 5, the parameters now hold 5 and the model becomes B
    // active with 3 stored.
    const Model after { slot, present, presentProperties };
    setModel (after);
    history.addToStep (std::make_unique<ModelChange> (*this, before, after));
}

void ABComparison::copy (Slot from, Slot to)
{
    if (from == to)
        return;

    const EditHistory::ScopedStep step (history, juce::String ("Copy ") + nameOf (from) + " to " + nameOf (to));
    const auto before = getModel();

    // The source is then the stored set, which stays as it is along with the active slot, so the
    // model needs no change.
    if (to == before.active)
    {
        applyToParameters (before.inactive);
        applyProperties (before.inactiveProperties);
        return;
    }

    auto after = before;
    after.inactive = readParameters();
    after.inactiveProperties = readProperties();

    if (after == before)
        return;

    setModel (after);
    history.addToStep (std::make_unique<ModelChange> (*this, before, after));
}

juce::String ABComparison::getPresetName (Slot slot) const
{
    const auto current = getModel();
    // Index 0 is the preset's name, by the order of slotProperties.
    return (slot == current.active ? readProperties() : current.inactiveProperties)[0].toString();
}

std::vector<float> ABComparison::getValues (Slot slot) const
{
    const auto current = getModel();
    return slot == current.active ? readParameters() : current.inactive;
}

//==============================================================================
juce::ValueTree ABComparison::createState() const
{
    const auto current = getModel();

    // With B active the child is needed even when the sets are equal, or the letter would be lost.
    if (current.active == Slot::a && current.inactive == readParameters() && current.inactiveProperties == readProperties())
        return {};

    // This local tree hides the member of the same name, so the properties below go to the new
    // child.
    juce::ValueTree state (stateType);
    state.setProperty (activeProperty, nameOf (current.active), nullptr);

    for (size_t i = 0; i < slotProperties.size(); ++i)
        state.setProperty (slotProperties[i], current.inactiveProperties[i], nullptr);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        juce::ValueTree value (parameterType);
        value.setProperty (idProperty, parameters[i]->paramID, nullptr);
        value.setProperty (valueProperty, current.inactive[i], nullptr);
        state.appendChild (value, nullptr);
    }

    return state;
}

void ABComparison::restoreState (const juce::ValueTree& saved)
{
    // Starting from the active set's values means that whatever the child lacks falls back to
    // them.
    Model restored;
    restored.inactive = readParameters();
    restored.inactiveProperties = readProperties();

    if (saved.hasType (stateType))
    {
        // Anything but "B", a missing property included, makes A active.
        restored.active = saved[activeProperty].toString() == nameOf (Slot::b) ? Slot::b : Slot::a;

        for (size_t i = 0; i < slotProperties.size(); ++i)
            if (saved.hasProperty (slotProperties[i]))
                restored.inactiveProperties[i] = normalised (i, saved[slotProperties[i]]);

        std::vector<bool> seen (parameters.size(), false);

        for (const auto& child : saved)
        {
            if (! child.hasType (parameterType) || ! child.hasProperty (valueProperty))
                continue;

            const auto id = child[idProperty].toString();
            const auto found = std::find_if (parameters.begin(), parameters.end(),
                                             [&id] (const juce::RangedAudioParameter* p) { return p->paramID == id; });
            // For an unknown id this equals parameters.size(), so the test below must check
            // `found` before it uses the index.
            const auto index = (size_t) std::distance (parameters.begin(), found);

            // Read as the framework reads the parameters' own values; the first of a repeated id counts.
            const auto value = (double) child[valueProperty];

            if (found == parameters.end() || seen[index] || std::isnan (value))
                continue;

            // Reached only by a usable value: a NaN leaves its id open for a later child.
            seen[index] = true;
            restored.inactive[index] = toHoldableValue (**found, value);
        }
    }

    setModel (restored);
}

//==============================================================================
std::vector<float> ABComparison::readParameters() const
{
    std::vector<float> values;
    values.reserve (parameters.size());

    for (auto* parameter : parameters)
        values.push_back (wavelith::readPlainValue (*parameter));

    return values;
}

void ABComparison::applyToParameters (const std::vector<float>& values)
{
    // Needs one value per parameter, in the order of `parameters`.
    for (size_t i = 0; i < parameters.size(); ++i)
        wavelith::setPlainValueAsGesture (*parameters[i], values[i]);
}

ABComparison::TreeProperties ABComparison::readProperties() const
{
    TreeProperties properties;

    for (size_t i = 0; i < slotProperties.size(); ++i)
        properties[i] = normalised (i, state.state.getProperty (slotProperties[i]));

    return properties;
}

void ABComparison::applyProperties (const TreeProperties& properties)
{
    // Parts of the step under way: undo gives the tree its properties back.
    const auto present = readProperties();

    for (size_t i = 0; i < slotProperties.size(); ++i)
    {
        if (present[i] == properties[i])
            continue;

        // Taken from the tree as it stands, not normalised, so that undo is given the original
        // value.
        const auto before = state.state.getProperty (slotProperties[i]);
        state.state.setProperty (slotProperties[i], properties[i], nullptr);
        history.addToStep (std::make_unique<StatePropertyChange> (state, slotProperties[i], before, properties[i]));
    }
}

ABComparison::Model ABComparison::getModel() const
{
    // Returns a copy, so callers work on one consistent snapshot even if a restore on another
    // thread replaces the model meanwhile.
    const juce::ScopedLock sl (lock);
    return model;
}

void ABComparison::setModel (const Model& newModel)
{
    {
        const juce::ScopedLock sl (lock);
        model = newModel;
    }

    // Sent after the lock is released; listeners are called later, on the message thread.
    sendChangeMessage();
}

} // namespace wavelith
