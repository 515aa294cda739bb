/*
 * Turns key presses into knot selection and parameter edits. A press is first tried as a
 * selection, then as a switch, then as an arrow edit; other keys close the running burst and are
 * passed on. Arrow edits share one gesture object, which stays open from press to press until the
 * knot or channel changes, a switch is toggled, an unhandled key arrives or focus is lost. Alt
 * picks the second channel, Shift the fine step and Command the tangent and smoothness instead of
 * the position.
 */
#include "editor/SplineEditor.h"

#include "editor/KeySteps.h"
#include "parameters/ParameterEdits.h"

// The curve view's keyboard: selecting a knot, moving it, its tangent and smoothness, switching
// it; a burst of presses on one knot is one gesture per parameter it touched, one undo step.

namespace wavelith
{
namespace
{
// Two digits typed within this time select one knot (1 then 2: knot 12).
constexpr double digitPauseMs = 1000.0;

// Accepts the main row and the numeric pad alike and returns 0 to 9, or -1 for other keys.
int digitOf (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code >= '0' && code <= '9')
        return code - '0';

    if (code >= juce::KeyPress::numberPad0 && code <= juce::KeyPress::numberPad9)
        return code - juce::KeyPress::numberPad0;

    return -1;
}
} // namespace

//==============================================================================
bool SplineEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const auto channel = mods.isAltDown() ? 1 : 0;
    const auto fine = mods.isShiftDown();

    if (selectByKey (key))
        return true;

    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey)
    {
        // Returning false leaves these combinations to whoever handles keys next.
        if (mods.isCommandDown() || mods.isCtrlDown())
            return false;

        toggleByKey (channel);
        return true;
    }

    const auto isArrow = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
                      || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;

    if (! isArrow)
    {
        // Whatever else comes (an undo, say) finds the burst closed.
        keyGesture.end();
        return false;
    }

    const auto direction = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey ? 1.0 : -1.0;
    const auto vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;

    if (mods.isCommandDown())
        editByKey (vertical ? KeyEdit::tangent : KeyEdit::smoothness, channel, direction, fine);
    else
        editByKey (vertical ? KeyEdit::y : KeyEdit::x, channel, direction, fine);

    return true;
}

bool SplineEditor::selectByKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto numKnots = (int) splineParameters.knotParameters.size();

    if (key.getKeyCode() == juce::KeyPress::tabKey && ! mods.isCommandDown() && ! mods.isAltDown())
    {
        // Going back is done by adding numKnots - 1, which keeps the remainder from turning
        // negative: with 12 knots, Shift+Tab on index 0 gives 11 % 12 = 11.
        const auto step = mods.isShiftDown() ? numKnots - 1 : 1;
        selection.select ((getSelectedKnot() + step) % numKnots);
        return true;
    }

    const auto digit = digitOf (key);

    if (digit < 0 || mods.isAnyModifierKeyDown())
        return false;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto twoDigits = typedNumber * 10 + digit;
    // With 12 knots, 1 then 2 gives 12, and a quick 3 after that would make 123, so it starts over
    // as 3. A leading 0 never combines with the next digit.
    typedNumber = now - lastDigitMs < digitPauseMs && typedNumber > 0 && twoDigits <= numKnots ? twoDigits : digit;
    lastDigitMs = now;

    // Typed numbers count from 1 and indices from 0; a lone 0 stands for knot 10, index 9.
    selection.select ((typedNumber == 0 ? 10 : typedNumber) - 1);
    return true;
}

void SplineEditor::editByKey (KeyEdit what, int channel, double direction, bool fine)
{
    const auto knot = getSelectedKnot();

    if (! juce::isPositiveAndBelow (knot, (int) splineParameters.knotParameters.size()))
        return;

    // A burst belongs to one knot on one channel.
    if (keyKnot != knot || keyChannel != channel)
        keyGesture.end();

    keyKnot = knot;
    keyChannel = channel;

    const auto& values = parametersOf (knot, channel);
    const auto smoothness = juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f);
    // The parameter and its range are chosen together so that the step size and the sent value use
    // the same limits. Smoothness leaves the switch and is returned below, which gives every path
    // a result.
    const auto [parameter, range] = [&]() -> std::pair<juce::AudioParameterFloat*, juce::NormalisableRange<float>>
    {
        switch (what)
        {
            case KeyEdit::x:          return { values.x, rangeX };
            case KeyEdit::y:          return { values.y, rangeY };
            case KeyEdit::tangent:    return { values.tangent, rangeTangent };
            case KeyEdit::smoothness: break;
        }

        return { values.smoothness, smoothness };
    }();

    const auto steps = KeySteps::forRange (range.start, range.end, range.interval);
    // The gesture is touched before the value is sent, so that the change falls inside it.
    keyGesture.touch (*parameter);
    wavelith::sendPlainValue (*parameter, range, (float) (parameter->get() + direction * steps.get (fine)));
}

void SplineEditor::toggleByKey (int channel)
{
    // Closes any arrow burst first, so the switch does not become part of its undo step.
    keyGesture.end();

    // As a double-click does: channel 0 switches the knot on or off, channel 1 links it.
    const auto knot = getSelectedKnot();

    if (! juce::isPositiveAndBelow (knot, (int) splineParameters.knotParameters.size()))
        return;

    const auto& parameters = splineParameters.knotParameters[(size_t) knot];
    const auto& shown = curveKnots.set.knots[(size_t) knot];
    const auto& knotSwitch = channel == 0 ? parameters.enabled : parameters.linked;

    // The new state is the opposite of what the curve shows, and nothing is sent when the switch
    // has no parameter.
    if (auto* parameter = knotSwitch.getParameter())
        wavelith::sendSwitch (*parameter, ! (channel == 0 ? shown.enabled : shown.linked));
}

void SplineEditor::focusGained (FocusChangeType)
{
    repaint();
}

void SplineEditor::focusLost (FocusChangeType)
{
    // Without this, a burst would keep its gesture open after the keys have gone elsewhere.
    keyGesture.end();
    repaint();
}

} // namespace wavelith
