#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Properties of the saved tree's root beside the parameters. Earlier versions ignore them, and
// a state without them loads as it did before they existed.
namespace wavelith::stateProperties
{
/** "Remove DC": the high-pass on the shaped signal; absent or 0 means off. */
inline const juce::Identifier removeDc { "removeDc" };

/** The name of the preset last loaded or saved, shown by the editor; absent before any. */
inline const juce::Identifier presetName { "presetName" };

/** A switch property as the tree holds it: on for true or a number of 0.5 or more; absent, false,
    0 and anything that is no number (a loaded state may hold any text) are off.
*/
inline bool isSwitchOn (const juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto value = tree.getProperty (property);
    return value.isBool() ? (bool) value : (double) value >= 0.5;
}
} // namespace wavelith::stateProperties
