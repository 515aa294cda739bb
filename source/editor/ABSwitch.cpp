/*
 * Shows two settings slots as a pair of toggle buttons, with two more buttons that copy one slot
 * over the other. A click first runs the optional onBeforeChange hook, then asks the shared
 * ABComparison to switch or copy. The lit button follows the comparison's active slot, read at
 * construction and again on each change message, so no copy of that state is kept here. The
 * comparison is held by reference and must outlive this component.
 */
#include "editor/ABSwitch.h"

namespace wavelith
{
using Slot = ABComparison::Slot;

namespace
{
// "A", an arrow and "B", in the editor's bold font.
juce::Path makeCopyShape (const juce::String& from, const juce::String& to)
{
    auto shape = IconButton::makeTextShape (from);
    const auto letter = shape.getBounds();
    const auto size = letter.getHeight();
    // Spacing scales with the letter height: for a letter 10 high ending at x = 8, the arrow runs
    // from 10 to 19.
    const auto start = letter.getRight() + 0.2f * size, end = start + 0.9f * size;

    juce::Path arrow;
    arrow.addArrow ({ start, letter.getCentreY(), end, letter.getCentreY() }, 0.14f * size, 0.5f * size, 0.4f * size);
    shape.addPath (arrow);

    const auto target = IconButton::makeTextShape (to);
    // Subtracting the target's own left edge places its visible outline, not its origin, at the
    // gap after the arrow (x = 21 in that example).
    shape.addPath (target, juce::AffineTransform::translation (end + 0.2f * size - target.getBounds().getX(), 0.0f));
    return shape;
}
} // namespace

ABSwitch::ABSwitch (ABComparison& comparisonToUse)
    : comparison (comparisonToUse),
      aButton ("A", IconButton::makeTextShape ("A")),
      bButton ("B", IconButton::makeTextShape ("B")),
      copyToBButton ("Copy A to B", makeCopyShape ("A", "B")),
      copyToAButton ("Copy B to A", makeCopyShape ("B", "A"))
{
    const auto then = [this] (std::function<void()> change)
    {
        // Captures change by value because the parameter is gone by the time of a click;
        // onBeforeChange is read at the click, so it may be assigned after construction.
        return [this, change]
        {
            if (onBeforeChange != nullptr)
                onBeforeChange();

            change();
        };
    };

    aButton.onClick = then ([this] { comparison.switchTo (Slot::a); });
    bButton.onClick = then ([this] { comparison.switchTo (Slot::b); });
    copyToBButton.onClick = then ([this] { comparison.copy (Slot::a, Slot::b); });
    copyToAButton.onClick = then ([this] { comparison.copy (Slot::b, Slot::a); });

    for (auto* button : { &aButton, &bButton, &copyToBButton, &copyToAButton })
        addAndMakeVisible (*button);

    aButton.setTooltip ("Settings A: click to switch to them. Each set keeps its own preset.");
    bButton.setTooltip ("Settings B: click to switch to them. Each set keeps its own preset.");
    copyToBButton.setTooltip ("Copy A to B: B takes A's settings and preset.");
    copyToAButton.setTooltip ("Copy B to A: A takes B's settings and preset.");

    comparison.addChangeListener (this);
    // Registering sends no message, so the initial toggle states are set here.
    update();
}

ABSwitch::~ABSwitch()
{
    comparison.removeChangeListener (this);
}

void ABSwitch::setColours (juce::Colour fill, juce::Colour lit, juce::Colour outline)
{
    for (auto* button : { &aButton, &bButton, &copyToBButton, &copyToAButton })
        button->setColours (fill, lit, outline);
}

void ABSwitch::resized()
{
    // A over B, overlapping by a pixel so that their outlines coincide; the copy buttons at
    // the bottom, a small gap apart.
    const auto width = getWidth(), row = getHeight() * 2 / 9;
    aButton.setBounds (0, 0, width, row);
    bButton.setBounds (0, row - 1, width, row);
    // At height 90 a row is 20: this button spans 46 to 66 and the next 70 to 90.
    copyToBButton.setBounds (0, getHeight() - 2 * row - 4, width, row);
    copyToAButton.setBounds (0, getHeight() - row, width, row);
}

juce::Button& ABSwitch::getSlotButton (Slot slot) noexcept
{
    return slot == Slot::a ? aButton : bButton;
}

juce::Button& ABSwitch::getCopyButton (Slot to) noexcept
{
    return to == Slot::b ? copyToBButton : copyToAButton;
}

void ABSwitch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void ABSwitch::update()
{
    const auto active = comparison.getActiveSlot();
    // Without dontSendNotification, setting the state could fire onClick and switch slots again.
    aButton.setToggleState (active == Slot::a, juce::dontSendNotification);
    bButton.setToggleState (active == Slot::b, juce::dontSendNotification);
}

} // namespace wavelith
