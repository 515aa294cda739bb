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
} // namespace wavelith::stateProperties
