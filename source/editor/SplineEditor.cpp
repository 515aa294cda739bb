#include "editor/SplineEditor.h"

#include "JuceCompat.h"
#include "dsp/SplineShaper.h"
#include "parameters/ParameterEdits.h"

#include <cmath>

namespace wavelith
{
namespace
{
// Pixels per unit of drag for the tangent (upwards raises the right handle's slope) and the
// smoothness (rightwards raises it).
constexpr float tangentPerPixel = 0.030625f;
constexpr float smoothnessPerPixel = 0.005f;

juce::NormalisableRange<float> smoothnessRange()
{
    return { 0.0f, 1.0f, 0.01f, 1.0f };
}

juce::Colour dimmed (juce::Colour colour)
{
    return juce::Colour ((juce::uint8) (colour.getRed() * 2 / 3),
                         (juce::uint8) (colour.getGreen() * 2 / 3),
                         (juce::uint8) (colour.getBlue() * 2 / 3),
                         (juce::uint8) 128);
}

// The handles of a knot at pixel k with tangent t: both tangent handles lie handleLength away
// along the slope, the smoothness handle as far away at right angles below it.
struct Handles
{
    juce::Point<float> left, right, smoothness;
};

Handles getHandles (juce::Point<float> knot, float tangent, float handleLength)
{
    const auto s = handleLength / std::sqrt (tangent * tangent + 1.0f);
    return { { knot.x - s, knot.y + tangent * s },
             { knot.x + s, knot.y - tangent * s },
             { knot.x + tangent * s, knot.y + s } };
}
} // namespace

//==============================================================================
SplineEditor::SplineEditor (SplineParameters& splineParametersToUse,
                            ParameterHub& hub,
                            LinkableParameter<WrappedBoolParameter>* symmetryToUse,
                            KnotSelection& selectionToUse)
    : font (wavelith::compat::makeFont (12.0f)),
      splineParameters (splineParametersToUse),
      selection (selectionToUse),
      rangeX (splineParametersToUse.rangeX),
      rangeY (splineParametersToUse.rangeY),
      rangeTangent (splineParametersToUse.rangeTangent),
      symmetry (symmetryToUse)
{
    splineParameters.readKnotSet (curveKnots.set);
    readSymmetry();

    juce::StringArray shown;

    for (const auto& knot : splineParameters.knotParameters)
    {
        for (const auto& values : knot.channels)
            for (const auto* parameter : { values.x, values.y, values.tangent, values.smoothness })
                shown.add (parameter->paramID);

        for (const auto* knotSwitch : { &knot.enabled, &knot.linked })
            shown.add (knotSwitch->getParameter()->paramID);
    }

    if (symmetry != nullptr)
        for (const auto* symmetrySwitch : { &symmetry->isLinked, &symmetry->channels[0], &symmetry->channels[1] })
            if (auto* parameter = symmetrySwitch->getParameter())
                shown.add (parameter->paramID);

    parameterChanges = hub.subscribe (shown, [this] { markForUpdate(); });
    ticks = hub.everyTick ([this] { tick(); });
    selection.addListener (this);

    harmonicsToggle.setClickingTogglesState (true);
    harmonicsToggle.onClick = [this] { showHarmonics (harmonicsToggle.getToggleState()); };
    addAndMakeVisible (harmonicsToggle);
    addChildComponent (harmonicsView);

    setOpaque (true);
    setSize (400, 400);
    knotPanelArea = getLocalBounds();
}

SplineEditor::~SplineEditor()
{
    selection.removeListener (this);
}

void SplineEditor::markForUpdate()
{
    splineParameters.readKnotSet (curveKnots.set);
    readSymmetry();
    needsUpdate = true;
    repaint();
}

void SplineEditor::readSymmetry()
{
    if (symmetry != nullptr)
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto symmetrySwitch = symmetry->getChannel (channel);

            if (symmetrySwitch.getParameter() != nullptr)
                curveKnots.symmetric[(size_t) channel] = symmetrySwitch.getValue();
        }
}

void SplineEditor::showHarmonics (bool shouldShow)
{
    harmonicsToggle.setToggleState (shouldShow, juce::dontSendNotification);

    if (shouldShow)
    {
        harmonicsView.setInputPeaks ({ followers[0].getPeak(), followers[1].getPeak() });
    }

    harmonicsView.setVisible (shouldShow);
}

void SplineEditor::tick()
{
    // The knot panel below sends this view no mouse events: the tick looks where the mouse is,
    // a question to the window system, asked only while the mouse is over this window.
    const auto* window = getTopLevelComponent();
    const auto mayChange = knotsWereShown || (window != nullptr && window->isMouseOver (true));

    if (mayChange && knotsShown() != knotsWereShown)
        repaint();

    followInput (juce::Time::getMillisecondCounterHiRes());
}

bool SplineEditor::knotsShown()
{
    return isMouseOver (false) || knotPanelArea.contains (getMouseXYRelative());
}

void SplineEditor::followInput (double nowMs)
{
    if (inputSpan == nullptr)
        return;

    auto changed = false;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto& follower = followers[(size_t) channel];
        const auto wasVisible = follower.isVisible();
        const auto low = follower.getLow(), high = follower.getHigh();
        const auto span = inputSpan->take (channel);

        if (! follower.update (span.low, span.high, nowMs))
            continue;

        changed = true;

        // Between its two ends the band stays as it was: only where an end moved is drawn again.
        if (wasVisible && follower.isVisible())
        {
            repaint (curveBounds (channel, juce::jmin (low, follower.getLow()), juce::jmax (low, follower.getLow())));
            repaint (curveBounds (channel, juce::jmin (high, follower.getHigh()), juce::jmax (high, follower.getHigh())));
        }
        else
        {
            repaint (wasVisible ? curveBounds (channel, low, high) : curveBounds (channel, follower.getLow(), follower.getHigh()));
        }
    }

    if (changed && harmonicsView.isVisible())
        harmonicsView.setInputPeaks ({ followers[0].getPeak(), followers[1].getPeak() });
}

juce::Rectangle<int> SplineEditor::curveBounds (int channel, float fromX, float toX) const
{
    const auto& ys = sampleYs[(size_t) (channel & 1)];

    if (ys.empty())
        return {};

    const auto last = (int) ys.size() - 1;
    const auto from = juce::jlimit (0, last, (int) std::floor (xToPixel (fromX)));
    const auto to = juce::jlimit (0, last, (int) std::ceil (xToPixel (toX)));
    auto top = (float) getHeight(), bottom = 0.0f;

    for (auto i = from; i <= to; ++i)
    {
        const auto y = yToPixel ((float) ys[(size_t) i]);
        top = juce::jmin (top, y);
        bottom = juce::jmax (bottom, y);
    }

    // The band's width and its end marks reach beyond the curve.
    const auto reach = (int) std::ceil (bandWidth + 4.0f);
    return juce::Rectangle<int>::leftTopRightBottom (from, (int) top, to + 1, (int) std::ceil (bottom)).expanded (reach);
}

void SplineEditor::mouseMove (const juce::MouseEvent&) { repaint(); }
void SplineEditor::mouseEnter (const juce::MouseEvent&) { repaint(); }
void SplineEditor::mouseExit (const juce::MouseEvent&) { repaint(); }

void SplineEditor::selectedKnotChanged (int)
{
    repaint();
}

//==============================================================================
const KnotChannelParameters& SplineEditor::parametersOf (int knotIndex, int channel) const
{
    return splineParameters.knotParameters[(size_t) knotIndex].channels[(size_t) channel];
}

const KnotValues& SplineEditor::knotValues (int knotIndex, int channel) const
{
    return curveKnots.set.knots[(size_t) knotIndex].channels[(size_t) channel];
}

//==============================================================================
float SplineEditor::xToPixel (float x) const
{
    return (float) getWidth() * zoom.x * rangeX.convertTo0to1 (rangeX.snapToLegalValue (x)) - pan.x;
}

float SplineEditor::yToPixel (float y) const
{
    const auto height = (float) getHeight();
    return height - (height * zoom.y * rangeY.convertTo0to1 (rangeY.snapToLegalValue (y)) - pan.y);
}

float SplineEditor::pixelToX (float pixel) const
{
    const auto span = (float) getWidth() * zoom.x;

    if (span <= 0.0f)
        return rangeX.start;

    return rangeX.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, (pixel + pan.x) / span));
}

float SplineEditor::pixelToY (float pixel) const
{
    const auto height = (float) getHeight();
    const auto span = height * zoom.y;

    if (span <= 0.0f)
        return rangeY.start;

    return rangeY.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, (height - pixel + pan.y) / span));
}

juce::Point<float> SplineEditor::getKnotPosition (int knotIndex, int channel) const
{
    const auto& values = knotValues (knotIndex, channel);
    return { xToPixel (values.x), yToPixel (values.y) };
}

//==============================================================================
void SplineEditor::setZoom (juce::Point<float> centre, juce::Point<float> newZoom)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    // Keep the value under the centre where it is.
    const auto panX = (centre.x + pan.x) * (newZoom.x / zoom.x) - centre.x;
    const auto panY = (height - centre.y + pan.y) * (newZoom.y / zoom.y) - height + centre.y;

    zoom = newZoom;
    pan = { juce::jlimit (0.0f, width * (zoom.x - 1.0f), panX),
            juce::jlimit (0.0f, height * (zoom.y - 1.0f), panY) };
    updateSampling();
}

void SplineEditor::updateSampling()
{
    const auto width = (size_t) juce::jmax (0, getWidth());

    sampleXs.resize (width);
    for (auto& ys : sampleYs)
        ys.resize (width);

    for (size_t i = 0; i < width; ++i)
        sampleXs[i] = (double) pixelToX ((float) i);

    needsUpdate = true;
    gridLayer = {};
    repaint();
}

void SplineEditor::resized()
{
    harmonicsToggle.setBounds (4, getHeight() - 24, 84, 20);
    harmonicsView.setBounds (getLocalBounds().reduced (16).withTrimmedBottom (20));

    setZoom ({ (float) getWidth() / 2.0f, (float) getHeight() / 2.0f }, { 1.0f, 1.0f });
}

//==============================================================================
SplineEditor::NearestKnot SplineEditor::findNearestKnot (const juce::MouseEvent& e)
{
    std::array<NearestKnot, 2> nearest;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto& best = nearest[(size_t) channel];
        best.distance = (float) (getWidth() + getHeight());

        for (int k = 0; k < (int) curveKnots.set.knots.size(); ++k)
        {
            const auto distance = e.position.getDistanceFrom (getKnotPosition (k, channel));

            if (distance < best.distance)
                best = { k, distance };
        }
    }

    const auto pickSecond = e.mods.isAltDown() || e.mods.isRightButtonDown();
    editChannel = pickSecond || nearest[1].distance < nearest[0].distance ? 1 : 0;
    return nearest[(size_t) editChannel];
}

void SplineEditor::mouseDown (const juce::MouseEvent& e)
{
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
    const auto handles = getHandles (knot, tangent, handleLength);

    if (nearest.distance <= reach)
    {
        dragMode = DragMode::moveKnot;
        values.x->beginChangeGesture();
        values.y->beginChangeGesture();
    }
    else if (e.position.getDistanceFrom (handles.right) <= reach || e.position.getDistanceFrom (handles.left) <= reach)
    {
        dragMode = e.position.getDistanceFrom (handles.right) <= reach ? DragMode::tangentRight : DragMode::tangentLeft;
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

    selection.select (nearest.index);
}

void SplineEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto dx = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    const auto dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);

    if (dragMode == DragMode::pan)
    {
        pan = { juce::jlimit (0.0f, (zoom.x - 1.0f) * (float) getWidth(), panAtDown.x - dx),
                juce::jlimit (0.0f, (zoom.y - 1.0f) * (float) getHeight(), panAtDown.y + dy) };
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

    if (nearest.index < 0 || nearest.distance > handleLength)
        return;

    // Channel 0 switches the knot on or off, channel 1 links or unlinks it.
    const auto& knot = splineParameters.knotParameters[(size_t) nearest.index];
    const auto& shown = curveKnots.set.knots[(size_t) nearest.index];
    const auto& knotSwitch = editChannel == 0 ? knot.enabled : knot.linked;

    if (auto* parameter = knotSwitch.getParameter())
        wavelith::sendSwitch (*parameter, ! (editChannel == 0 ? shown.enabled : shown.linked));

    selection.select (nearest.index);
}

void SplineEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    mouseMagnify (e, 1.0f + wheelZoomSensitivity * wheel.deltaY);
}

void SplineEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    setZoom (e.position, { juce::jmax (zoom.x * scaleFactor, 1.0f), juce::jmax (zoom.y * scaleFactor, 1.0f) });
}

//==============================================================================
void SplineEditor::evaluateCurves()
{
    const Double2 symmetryFlags (curveKnots.symmetric[0] ? 1.0 : 0.0, curveKnots.symmetric[1] ? 1.0 : 0.0);
    const auto& knots = curveKnots.set;

    for (size_t i = 0; i < sampleXs.size(); ++i)
    {
        const auto y = SplineShaper::evaluate (knots.slots.data(), knots.numSlots, Double2 (sampleXs[i], sampleXs[i]), symmetryFlags);
        sampleYs[0][i] = y[0];
        sampleYs[1][i] = y[1];
    }
}

//==============================================================================
void SplineEditor::paint (juce::Graphics& g)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto mouseIsOver = isMouseOver (false);
    const auto mouse = getMouseXYRelative();
    knotsWereShown = knotsShown();

    if (needsUpdate.exchange (false))
    {
        evaluateCurves();
        buildCurvePaths();
    }

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

    if (gridLayer.getWidth() != width || gridLayer.getHeight() != height)
        renderGrid (scale);

    {
        // On whole pixels: a copy, where a layer placed a fraction of a pixel off (the window's
        // scale puts this view at 13.5 pixels at 990 wide) would be resampled at every repaint.
        // The curves and the band stay where they are, drawn over it.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (gridLayer, juce::AffineTransform::scale ((float) getWidth() / (float) width,
                                                                         (float) getHeight() / (float) height));
    }

    if (knotsWereShown)
        paintKnots (g);

    paintCurves (g);
    paintInput (g);

    if (mouseIsOver)
    {
        g.setFont (font);
        const auto text = "x=" + juce::String (pixelToX ((float) mouse.x), 2) + splineParameters.xUnit
                        + ", y=" + juce::String (pixelToY ((float) mouse.y), 2) + splineParameters.yUnit;
        g.setColour (readoutColour);
        g.drawText (text, juce::Rectangle<int> (0, getHeight() - 25, getWidth() - 10, 20), juce::Justification::right, true);
    }
}

void SplineEditor::renderGrid (float scale)
{
    gridLayer = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                             juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), false);
    juce::Graphics grid (gridLayer);
    grid.addTransform (juce::AffineTransform::scale (scale));
    grid.fillAll (backgroundColour);
    grid.setFont (font);
    paintGrid (grid);
}

void SplineEditor::paintInput (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();

    if (sampleXs.size() < 2 || clip.isEmpty())
        return;

    const auto height = (double) getHeight();
    const auto scale = height * (double) zoom.y / ((double) rangeY.end - (double) rangeY.start);
    const auto toPixelY = [&] (double y)
    {
        const auto p = height - ((y - (double) rangeY.start) * scale - (double) pan.y);
        return (float) (std::isnan (p) ? height + 10.0 : juce::jlimit (-10.0, height + 10.0, p));
    };

    const Double2 symmetryFlags (curveKnots.symmetric[0] ? 1.0 : 0.0, curveKnots.symmetric[1] ? 1.0 : 0.0);

    for (int channel = 1; channel >= 0; --channel)
    {
        const auto& follower = followers[(size_t) channel];

        if (! follower.isVisible())
            continue;

        // The curve itself, thickened over the columns the input went through, from end to end.
        const auto& ys = sampleYs[(size_t) channel];
        const auto low = (double) follower.getLow(), high = (double) follower.getHigh();
        const auto endY = [&] (double x)
        {
            return toPixelY (SplineShaper::evaluate (curveKnots.set.slots.data(), curveKnots.set.numSlots, Double2 (x, x), symmetryFlags)[channel]);
        };

        const juce::Point<float> lowEnd (xToPixel ((float) low), endY (low)), highEnd (xToPixel ((float) high), endY (high));

        // Only the columns a repaint reaches, and the band's width beyond them.
        const auto reach = bandWidth + 4.0f;
        const auto first = (float) clip.getX() - reach, beyond = (float) clip.getRight() + reach;

        juce::Path band;
        auto started = false;
        const auto addPoint = [&] (juce::Point<float> point)
        {
            if (started)
                band.lineTo (point);
            else
                band.startNewSubPath (point);

            started = true;
        };

        if (lowEnd.x >= first)
            addPoint (lowEnd);

        const auto from = (size_t) juce::jlimit (0, (int) sampleXs.size(), (int) std::floor (first));
        const auto to = (size_t) juce::jlimit (0, (int) sampleXs.size(), (int) std::ceil (beyond) + 1);

        for (auto i = from; i < to; ++i)
            if (sampleXs[i] > low && sampleXs[i] < high)
                addPoint ({ (float) i, toPixelY (ys[i]) });

        if (highEnd.x <= beyond)
            addPoint (highEnd);

        g.setColour (bandColours[(size_t) channel]);
        g.strokePath (band, juce::PathStrokeType (bandWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.setColour (bandColours[(size_t) channel].withAlpha (1.0f));
        for (const auto end : { lowEnd, highEnd })
            g.fillEllipse (juce::Rectangle<float> (bandWidth + 3.0f, bandWidth + 3.0f).withCentre (end));
    }
}

void SplineEditor::paintGrid (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto labelWidth = getWidth() / numVerticalLines - 6;

    {
        const auto a = pixelToX (0.0f);
        const auto b = pixelToX (width);
        const auto step = (b - a) / (float) numVerticalLines;
        auto v = step * std::ceil (a / step);

        for (int i = 0; i < numVerticalLines && step > 0.0f; ++i, v += step)
        {
            const auto p = xToPixel (v);

            if (p >= width)
                break;

            if (p <= 0.0f)
                continue;

            g.setColour (gridColour);
            g.drawLine (p, 0.0f, p, height);

            if (p + 4.0f >= 0.0f && p + 4.0f + (float) labelWidth <= width && height >= 24.0f)
            {
                g.setColour (gridTextColour);
                g.drawText (juce::String (v, 2), juce::Rectangle<float> (p + 4.0f, 4.0f, (float) labelWidth, 20.0f),
                            juce::Justification::left, true);
            }
        }
    }

    {
        const auto a = pixelToY (height);
        const auto b = pixelToY (0.0f);
        const auto step = (b - a) / (float) numHorizontalLines;
        auto v = step * std::ceil (a / step);

        for (int i = 0; i < numHorizontalLines && step > 0.0f; ++i, v += step)
        {
            const auto p = yToPixel (v);

            if (p <= 0.0f)
                break;

            if (p >= height)
                continue;

            g.setColour (gridColour);
            g.drawLine (0.0f, p, width, p);

            if (p - 4.0f >= 0.0f && width >= 54.0f && height >= p - 4.0f + 20.0f)
            {
                g.setColour (gridTextColour);
                g.drawText (juce::String (v, 2), juce::Rectangle<float> (4.0f, p - 4.0f, 50.0f, 20.0f),
                            juce::Justification::left, true);
            }
        }
    }
}

void SplineEditor::paintKnots (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    const auto& knots = curveKnots.set.knots;
    const auto selected = getSelectedKnot();

    if (juce::isPositiveAndBelow (selected, (int) knots.size()))
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& knot = knots[(size_t) selected];
            const auto active = knot.enabled && (channel == 0 || ! knot.linked);
            const auto diameter = active ? 2.0f * handleLength : handleLength;
            const auto centre = getKnotPosition (selected, channel);

            g.setGradientFill (juce::ColourGradient (haloColours[(size_t) channel], centre,
                                                     juce::Colours::transparentBlack, centre.translated (diameter / 2.0f, 0.0f),
                                                     true));
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
        }
    }

    for (int channel = 1; channel >= 0; --channel)
    {
        for (int k = 0; k < (int) knots.size(); ++k)
        {
            const auto knot = getKnotPosition (k, channel);

            if (! (knot.x >= 0.0f && knot.x < width && knot.y >= 0.0f && knot.y < height))
                continue;

            const auto inactive = ! knots[(size_t) k].enabled || (channel == 1 && knots[(size_t) k].linked);
            const auto colour = knotColours[(size_t) channel];
            g.setColour (inactive ? dimmed (colour) : colour);

            const auto handles = getHandles (knot, knotValues (k, channel).tangent, handleLength);
            const auto circle = [&g] (juce::Point<float> centre, float diameter)
            {
                g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre), 1.0f);
            };

            circle (knot, knotSize);
            circle (handles.left, handleSize);
            circle (handles.right, handleSize);
            circle (handles.smoothness, handleSize);
            g.drawLine ({ handles.left, handles.right }, 1.0f);
            g.drawLine ({ knot, handles.smoothness }, 1.0f);
        }
    }
}

void SplineEditor::paintCurves (juce::Graphics& g)
{
    for (int channel = 1; channel >= 0; --channel)
    {
        g.setColour (curveColours[(size_t) channel]);
        g.fillPath (curvePaths[(size_t) channel]);
    }
}

void SplineEditor::buildCurvePaths()
{
    const auto width = sampleXs.size();
    const auto height = (double) getHeight();
    const auto scale = height * (double) zoom.y / ((double) rangeY.end - (double) rangeY.start);

    for (int channel = 1; channel >= 0; --channel)
    {
        const auto& ys = sampleYs[(size_t) channel];
        auto& path = curvePaths[(size_t) channel];
        path.clear();

        if (width < 2)
            continue;

        // Each segment is a closed quadrilateral one pixel wide, filled: cheaper than stroking.
        auto previous = juce::Point<float> (0.0f, yToPixel ((float) ys[0]));

        for (size_t i = 1; i < width; ++i)
        {
            auto y = height - ((ys[i] - (double) rangeY.start) * scale - (double) pan.y);
            y = std::isnan (y) ? height + 10.0 : juce::jlimit (-10.0, height + 10.0, y);

            const juce::Point<float> next ((float) i, (float) y);
            const auto direction = next - previous;
            const auto length = direction.getDistanceFromOrigin();

            if (length > 0.0f)
            {
                const juce::Point<float> normal (-direction.y / length * 0.5f, direction.x / length * 0.5f);
                path.startNewSubPath (previous + normal);
                path.lineTo (next + normal);
                path.lineTo (next - normal);
                path.lineTo (previous - normal);
                path.closeSubPath();
            }

            previous = next;
        }
    }
}

} // namespace wavelith
