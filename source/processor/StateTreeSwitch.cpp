#include "processor/StateTreeSwitch.h"

#include "processor/StateProperties.h"

namespace wavelith
{
StateTreeSwitch::StateTreeSwitch (juce::AudioProcessorValueTreeState& stateToUse, const juce::Identifier& propertyToMirror)
    : state (stateToUse), property (propertyToMirror)
{
    // Registered on the tree state's own tree object: replaceState assigns a new tree to that
    // object, which tells its listeners through valueTreeRedirected.
    state.state.addListener (this);
    update();
}

StateTreeSwitch::~StateTreeSwitch()
{
    state.state.removeListener (this);
}

void StateTreeSwitch::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& changed)
{
    if (changed == property && tree == state.state)
        update();
}

void StateTreeSwitch::valueTreeRedirected (juce::ValueTree&)
{
    update();
}

void StateTreeSwitch::update()
{
    on.store (wavelith::stateProperties::isSwitchOn (state.state, property), std::memory_order_relaxed);

    if (onChange != nullptr)
        onChange();
}

} // namespace wavelith
