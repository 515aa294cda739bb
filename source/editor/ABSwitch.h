#pragma once

#include "editor/IconButton.h"
#include "processor/ABComparison.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wavelith
{
//==============================================================================
/**
    The editor's A|B comparison: two buttons "A" and "B" on top of each other, the active set's lit, that
    switch sets when the other one is clicked, and below them "A→B" and "B→A", which copy one
    set into the other ("Copy A to B", "Copy B to A").

    Laid out top to bottom in its bounds; it follows the comparison however it changes (undo,
    a restored state).
*/
class ABSwitch : public juce::Component,
                 private juce::ChangeListener
{
public:
    /** Shows and drives the comparison, which must outlive this. */
    explicit ABSwitch (ABComparison& comparison);
    ~ABSwitch() override;

    /** Runs before a click switches or copies a set (the editor names a set that has no preset
        name yet, so that it comes back as its preset).
    */
    std::function<void()> onBeforeChange;

    /** The fill of the buttons, the fill of the lit one and their outline. */
    void setColours (juce::Colour fill, juce::Colour lit, juce::Colour outline);

    void resized() override;

    /** The button of set A or B. */
    juce::Button& getSlotButton (ABComparison::Slot slot) noexcept;

    /** The button that copies the other set into this one. */
    juce::Button& getCopyButton (ABComparison::Slot to) noexcept;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update();

    ABComparison& comparison;
    IconButton aButton, bButton, copyToBButton, copyToAButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABSwitch)
};

} // namespace wavelith
