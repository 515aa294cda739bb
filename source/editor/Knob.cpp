#include "editor/Knob.h"

#include <cmath>
#include <optional>

namespace wavelith
{
namespace
{
// What one notch of the wheel reports on the framework's scale (50/256 on X11, about as much
// elsewhere); a smooth wheel or a trackpad takes a step each time this much has added up.
constexpr float deltaPerNotch = 50.0f / 256.0f;
} // namespace

Knob::Knob()
{
    setWantsKeyboardFocus (true);
}

KeySteps Knob::getSteps() const
{
    return KeySteps::forRange (getMinimum(), getMaximum(), getInterval());
}

juce::String Knob::getTooltip()
{
    return tooltip.getText();
}

void Knob::stepTo (double newValue)
{
    // The parameter the tooltip names is the one the knob is bound to.
    if (auto* parameter = tooltip.getParameter())
        keyGesture.touch (*parameter);

    setValue (juce::jlimit (getMinimum(), getMaximum(), newValue), juce::sendNotificationSync);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const auto steps = getSteps();
    const auto step = steps.get (mods.isShiftDown());
    const auto value = getValue();
    auto target = std::optional<double>();

    // Other modifiers belong to the editor (undo) and the host.
    if (! mods.withoutFlags (juce::ModifierKeys::shiftModifier).isAnyModifierKeyDown())
    {
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
            target = value + step;
        else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
            target = value - step;
        else if (code == juce::KeyPress::pageUpKey)
            target = value + steps.page;
        else if (code == juce::KeyPress::pageDownKey)
            target = value - steps.page;
        else if (code == juce::KeyPress::homeKey)
            target = getMinimum();
        else if (code == juce::KeyPress::endKey)
            target = getMaximum();
    }

    if (! target.has_value())
    {
        // Whatever comes next (an undo, say) finds the burst closed.
        keyGesture.end();
        return false;
    }

    stepTo (*target);
    return true;
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    keyGesture.end();
    lastDragPosition = dragPosition = e.position;
    Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    // The slider measures a drag from where it began: it is given a position that has moved a
    // tenth as far while Shift was held.
    const auto moved = e.position - lastDragPosition;
    lastDragPosition = e.position;
    dragPosition += e.mods.isShiftDown() ? moved * fineDragRatio : moved;
    Slider::mouseDrag (e.withNewPosition (dragPosition));
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isScrollWheelEnabled() || e.mods.isAnyMouseButtonDown() || ! isEnabled())
    {
        Slider::mouseWheelMove (e, wheel);
        return;
    }

    // Shift turns a vertical wheel into a horizontal one on some systems: either counts.
    auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    delta *= wheel.isReversed ? -1.0f : 1.0f;

    auto notches = 0;

    if (wheel.isSmooth)
    {
        smoothWheel += delta;
        notches = (int) (smoothWheel / deltaPerNotch);
        smoothWheel -= (float) notches * deltaPerNotch;
    }
    else if (delta != 0.0f)
    {
        notches = delta > 0.0f ? 1 : -1;
    }

    if (notches != 0)
        stepTo (getValue() + notches * getSteps().get (e.mods.isShiftDown()));
}

void Knob::focusGained (FocusChangeType)
{
    repaint();
}

void Knob::focusLost (FocusChangeType)
{
    keyGesture.end();
    repaint();
}

} // namespace wavelith
