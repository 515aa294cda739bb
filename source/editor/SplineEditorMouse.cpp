/*
 * Turns presses, drags and wheel movements into parameter changes, selection, pan and zoom. A
 * press finds the nearest knot, settles the channel and the drag mode, and opens the gestures that
 * mode needs; the drag sends values for that mode, and the release closes the same gestures. The
 * three steps are tied together by the drag mode, the edit channel and the selected knot, so none
 * of these may change between press and release. A press that hits nothing pans the view and opens
 * no gesture.
 */
#include "editor/SplineEditor.h"

#include "editor/KnotHandles.h"
#include "parameters/ParameterEdits.h"

// The curve view's mouse interaction: which knot or handle a press grabs, what a drag sends to
// the parameters (one gesture per drag), double-clicks, the wheel and the pinch.

namespace wavelith
{
namespace
{
// Pixels per unit of drag for the tangent (upwards raises the right handle's slope) and the
// smoothness (rightwards raises it).
constexpr float tangentPerPixel = 0.030625f;
// A drag of 200 pixels covers the whole range from 0 to 1.
constexpr float smoothnessPerPixel = 0.005f;

juce::NormalisableRange<float> smoothnessRange()
{
    return { 0.0f, 1.0f, 0.01f, 1.0f };
}
} // namespace

//==============================================================================
SplineEditor::NearestKnot SplineEditor::findNearestKnot (const juce::MouseEvent& e)
{
    std::array<NearestKnot, 2> nearest;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto& best = nearest[(size_t) channel];
        // A starting distance longer than the view's diagonal; a knot farther away than this is
        // not found.
        best.distance = (float) (getWidth() + getHeight());

        for (int k = 0; k < (int) curveKnots.set.knots.size(); ++k)
        {
            const auto distance = e.position.getDistanceFrom (getKnotPosition (k, channel));

            if (distance < best.distance)
                best = { k, distance };
        }
    }

    const auto pickSecond = e.mods.isAltDown() || e.mods.isRightButtonDown();
    // Sets the channel for the caller and for the drag that follows, besides returning the knot.
    // On equal distances channel 0 wins, unless Alt or the right button asks for channel 1.
    editChannel = pickSecond || nearest[1].distance < nearest[0].distance ? 1 : 0;
    return nearest[(size_t) editChannel];
}

void SplineEditor::mouseDown (const juce::MouseEvent& e)
{
    keyGesture.end(); // the keys' edits and the mouse's are steps of their own

    const auto nearest = findNearestKnot (e);

    if (nearest.index < 0)
    {
        dragMode = DragMode::pan;
        panAtDown = pan;
        return;
    }

    const auto reach = handleLength / 2.0f;
    const auto& values = parametersOf (nearest.index, editChannel);
    const auto knot = getKnotPosition (nearest.index, editChannel);
    const auto tangent = knotValues (nearest.index, editChannel).tangent;
    const auto handles = KnotHandles::of (knot, tangent, handleLength);

    // The knot is tested before its handles, so it wins where they overlap.
    if (nearest.distance <= reach)
    {
        dragMode = DragMode::moveKnot;
        // Both axes are opened here, and mouseUp closes both, even if the drag moves along one of
        // them.
        values.x->beginChangeGesture();
        values.y->beginChangeGesture();
    }
    else if (e.position.getDistanceFrom (handles.right) <= reach || e.position.getDistanceFrom (handles.left) <= reach)
    {
        dragMode = e.position.getDistanceFrom (handles.right) <= reach ? DragMode::tangentRight : DragMode::tangentLeft;
        // The drag adds its full distance to this starting value, so rounding to the parameter's
        // steps does not build up from one event to the next.
        valueAtDown = tangent;
        values.tangent->beginChangeGesture();
    }
    else if (e.position.getDistanceFrom (handles.smoothness) <= reach)
    {
        dragMode = DragMode::smoothnessHandle;
        valueAtDown = knotValues (nearest.index, editChannel).smoothness;
        values.smoothness->beginChangeGesture();
    }
    else
    {
        dragMode = DragMode::pan;
        panAtDown = pan;
        return; // the selection stays
    }

    // mouseDrag and mouseUp look the parameters up through the selection, so it must name the
    // grabbed knot before either runs; otherwise the gesture would be closed on another knot's
    // parameters.
    selection.select (nearest.index);
}

void SplineEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto dx = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    const auto dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);

    if (dragMode == DragMode::pan)
    {
        // At zoom 1 the limit is 0 and the view cannot be panned; at zoom 2 and 400 pixels of
        // width it runs from 0 to 400. The signs differ because y values grow upwards and pixels
        // downwards.
        pan = { juce::jlimit (0.0f, (zoom.x - 1.0f) * (float) getWidth(), panAtDown.x - dx),
                juce::jlimit (0.0f, (zoom.y - 1.0f) * (float) getHeight(), panAtDown.y + dy) };
        // The visible stretch has moved, so the positions at which the curve is sampled must
        // follow.
        updateSampling();
        return;
    }

    using wavelith::sendPlainValue;
    const auto& values = parametersOf (getSelectedKnot(), editChannel);

    switch (dragMode)
    {
        case DragMode::moveKnot:
            // The knot jumps to the mouse; only the parameter ranges limit it.
            sendPlainValue (*values.x, rangeX, pixelToX (e.position.x));
            sendPlainValue (*values.y, rangeY, pixelToY (e.position.y));
            break;

        case DragMode::tangentLeft:
            // The left handle lies opposite the right one, hence the reversed sign: 10 pixels up
            // (dy = -10) changes the tangent by -0.30625 here and by +0.30625 on the right.
            sendPlainValue (*values.tangent, rangeTangent, valueAtDown + dy * tangentPerPixel);
            break;

        case DragMode::tangentRight:
            sendPlainValue (*values.tangent, rangeTangent, valueAtDown - dy * tangentPerPixel);
            break;

        case DragMode::smoothnessHandle:
            sendPlainValue (*values.smoothness, smoothnessRange(), valueAtDown + dx * smoothnessPerPixel);
            break;

        case DragMode::pan:
            break;
    }
}

void SplineEditor::mouseUp (const juce::MouseEvent&)
{
    // Panning opened no gesture, so there is none to close.
    if (dragMode == DragMode::pan)
        return;

    const auto& values = parametersOf (getSelectedKnot(), editChannel);

    switch (dragMode)
    {
        case DragMode::moveKnot:
            values.x->endChangeGesture();
            values.y->endChangeGesture();
            break;

        case DragMode::tangentLeft:
        case DragMode::tangentRight:
            values.tangent->endChangeGesture();
            break;

        case DragMode::smoothnessHandle:
            values.smoothness->endChangeGesture();
            break;

        case DragMode::pan:
            break;
    }
}

void SplineEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto nearest = findNearestKnot (e);

    // Reaches twice as far as a press on the knot does.
    if (nearest.index < 0 || nearest.distance > handleLength)
        return;

    // Channel 0 switches the knot on or off, channel 1 links or unlinks it.
    const auto& knot = splineParameters.knotParameters[(size_t) nearest.index];
    // The switch is reversed from the state the curve shows, as toggleByKey does for the keys.
    const auto& shown = curveKnots.set.knots[(size_t) nearest.index];
    const auto& knotSwitch = editChannel == 0 ? knot.enabled : knot.linked;

    if (auto* parameter = knotSwitch.getParameter())
        wavelith::sendSwitch (*parameter, ! (editChannel == 0 ? shown.enabled : shown.linked));

    selection.select (nearest.index);
}

void SplineEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel event without vertical movement gives a factor of 1 and leaves the zoom as it is.
    mouseMagnify (e, 1.0f + wheelZoomSensitivity * wheel.deltaY);
}

void SplineEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // Each axis stops at 1 by itself: from a zoom of 1.2, a factor of 0.5 gives 0.6, which is
    // raised to 1.
    setZoom (e.position, { juce::jmax (zoom.x * scaleFactor, 1.0f), juce::jmax (zoom.y * scaleFactor, 1.0f) });
}

// Paint reads the mouse position for its coordinate readout, so moving, entering and leaving each
// need a repaint to keep it current.
void SplineEditor::mouseMove (const juce::MouseEvent&) { repaint(); }
void SplineEditor::mouseEnter (const juce::MouseEvent&) { repaint(); }
void SplineEditor::mouseExit (const juce::MouseEvent&) { repaint(); }

} // namespace wavelith
