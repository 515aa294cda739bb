#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace wavelith
{
//==============================================================================
/**
    The selected knot of an editor: owned by the editor's content, shown by the curve view
    (its halo, the knot a drag edits) and by the knot panel (the knob panels it builds).

    Either view changes it with select(); both learn of the change as listeners, so neither
    needs to know the other. Message thread only.
*/
class KnotSelection
{
public:
    /** Told, synchronously, whenever another knot is selected. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** The knot index 0..numKnots-1 that is selected now. */
        virtual void selectedKnotChanged (int index) = 0;
    };

    /** @param numKnots      the number of knots that can be selected
        @param initialKnot   selected until the first select()
    */
    explicit KnotSelection (int numKnots, int initialKnot = 0) noexcept;

    /** Selects a knot and tells every listener. Selecting the selected knot again tells nobody,
        and an index out of range is ignored.
    */
    void select (int index);

    /** The selected knot. */
    int getSelectedKnot() const noexcept { return selectedKnot; }

    /** Registers a listener; it must remove itself before it is destroyed, and not while it is
        being told.
    */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    int numKnots;
    int selectedKnot;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (KnotSelection)
};

} // namespace wavelith
