/*
 * Holds one selected index and passes each accepted change to the listeners in the order they were
 * added.
 */
#include "editor/KnotSelection.h"

#include <algorithm>

namespace wavelith
{
KnotSelection::KnotSelection (int numKnotsToUse, int initialKnot) noexcept
    : numKnots (numKnotsToUse),
      selectedKnot (initialKnot)
{
}

void KnotSelection::select (int index)
{
    if (index == selectedKnot || ! juce::isPositiveAndBelow (index, numKnots))
        return;

    // Stored before anyone is told, so a listener reads the new knot, and one that selects it
    // again returns at once.
    selectedKnot = index;

    for (auto* listener : listeners)
        listener->selectedKnotChanged (index);
}

void KnotSelection::addListener (Listener* listener)
{
    listeners.push_back (listener);
}

void KnotSelection::removeListener (Listener* listener)
{
    // Removes every entry of this listener, and does nothing if there is none.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

} // namespace wavelith
