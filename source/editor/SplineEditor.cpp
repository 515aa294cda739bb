/*
 * Keeps the curve view's state in step with the parameters and maps between values and pixels. A
 * parameter change reaches markForUpdate(), which reads the knots and symmetry again; a change of
 * size or zoom goes through setZoom() to updateSampling(), which recomputes the x value of each
 * pixel column and drops the grid image. Both paths set needsUpdate and ask for a repaint. The
 * hub's tick covers what no parameter reports: the mouse position and the input.
 */
#include "editor/SplineEditor.h"

#include "JuceCompat.h"

// The view is split by concern: this file holds its construction, the knot set it draws, the
// value-to-pixel mapping, zoom and the tick; SplineEditorLayers.cpp the painting layers,
// SplineEditorMouse.cpp the mouse interaction and SplineEditorBand.cpp the band of the input.

namespace wavelith
{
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

    // Collects the parameters that affect the picture, so that a change of another one does not
    // cause a new evaluation.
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

    // The button flips its state before onClick runs, so the callback reads the new state.
    harmonicsToggle.setClickingTogglesState (true);
    harmonicsToggle.setTooltip ("Shows what the selected channel's curve does to a sine: its harmonics, THD, DC and level.");
    harmonicsToggle.onClick = [this] { showHarmonics (harmonicsToggle.getToggleState()); };
    addAndMakeVisible (harmonicsToggle);
    addChildComponent (harmonicsView);

    // A click gives the view the keys that edit the selected knot.
    setWantsKeyboardFocus (true);
    // An opaque component promises to fill its whole area, as the framework skips drawing what
    // lies behind it.
    setOpaque (true);
    // Calls resized() at once, so the zoom, the pan and the sample columns are set up before the
    // constructor ends.
    setSize (400, 400);
    knotPanelArea = getLocalBounds();
}

SplineEditor::~SplineEditor()
{
    // The selection outlives this view and would otherwise keep calling a destroyed listener.
    selection.removeListener (this);
}

void SplineEditor::markForUpdate()
{
    splineParameters.readKnotSet (curveKnots.set);
    readSymmetry();
    // The sample columns and the grid image stay valid, since they depend on size, zoom and pan,
    // not on the knots.
    needsUpdate = true;
    repaint();
}

void SplineEditor::readSymmetry()
{
    // Without a symmetry pair both flags keep their initial false; a switch without a parameter
    // leaves its flag as it was.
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
    // Brings the toggle in line when the call did not come from a click. A notification would run
    // onClick and lead back here.
    harmonicsToggle.setToggleState (shouldShow, juce::dontSendNotification);

    if (shouldShow)
    {
        // Handed over before the view becomes visible, so it opens with the present input peaks.
        harmonicsView.setInputPeaks ({ followers[0].getPeak(), followers[1].getPeak() });
    }

    harmonicsView.setVisible (shouldShow);
}

void SplineEditor::tick()
{
    // The knot panel below sends this view no mouse events: the tick looks where the mouse is,
    // a question to the window system, asked only while the mouse is over this window.
    const auto* window = getTopLevelComponent();
    // Knots already shown keep the check going after the mouse has left the window; otherwise they
    // would stay visible.
    const auto mayChange = knotsWereShown || (window != nullptr && window->isMouseOver (true));

    if (mayChange && knotsShown() != knotsWereShown)
        repaint();

    followInput (juce::Time::getMillisecondCounterHiRes());
}

bool SplineEditor::knotsShown()
{
    // Where the pointer is means nothing to a view that is not on screen (a host's hidden tab, a
    // picture painted off screen): the pointer then stands over some other window.
    return hasKeyboardFocus (false)
        || (isShowing() && (isMouseOver (false) || knotPanelArea.contains (getMouseXYRelative())));
}

void SplineEditor::selectedKnotChanged (int)
{
    repaint();
}

//==============================================================================
const KnotChannelParameters& SplineEditor::parametersOf (int knotIndex, int channel) const
{
    return splineParameters.knotParameters[(size_t) knotIndex].channels[(size_t) channel];
}

// Returns the values last read by markForUpdate(), which the picture is drawn from, whereas
// parametersOf() leads to the live parameters. Both indices must be in range.
const KnotValues& SplineEditor::knotValues (int knotIndex, int channel) const
{
    return curveKnots.set.knots[(size_t) knotIndex].channels[(size_t) channel];
}

//==============================================================================
float SplineEditor::xToPixel (float x) const
{
    // Snapping also limits x to the range, so a value outside lands on its edge. With a width of
    // 400, zoom 2 and pan 100, a value halfway along lies at 400 * 2 * 0.5 - 100 = 300.
    return (float) getWidth() * zoom.x * rangeX.convertTo0to1 (rangeX.snapToLegalValue (x)) - pan.x;
}

float SplineEditor::yToPixel (float y) const
{
    const auto height = (float) getHeight();
    // Pixels grow downwards and values upwards, so the result is mirrored and pan.y counts from
    // the bottom edge.
    return height - (height * zoom.y * rangeY.convertTo0to1 (rangeY.snapToLegalValue (y)) - pan.y);
}

float SplineEditor::pixelToX (float pixel) const
{
    const auto span = (float) getWidth() * zoom.x;

    // A view without width has no columns to map, and dividing by the span would fail.
    if (span <= 0.0f)
        return rangeX.start;

    // Pixels beyond the curve give the ends of the range, as the conversion expects a proportion
    // from 0 to 1.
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
    // The same as for x, measured from the bottom. With height 400, centre.y 100, no pan and zoom
    // 1 to 2, this gives 300 * 2 - 400 + 100 = 300; the proportion there stays 300 / 400 = 600 /
    // 800 = 0.75. Both lines need the old zoom and pan, so they come before the assignments.
    const auto panY = (height - centre.y + pan.y) * (newZoom.y / zoom.y) - height + centre.y;

    zoom = newZoom;
    // Keeps the curve's area covering the view: at width 400 and zoom 2 the pan runs from 0 to
    // 400. Near an edge this limit wins over keeping the centre in place. A zoom below 1 would
    // turn the limits round.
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

    // pixelToX() uses the present zoom and pan, so setZoom() must have stored both by now.
    for (size_t i = 0; i < width; ++i)
        sampleXs[i] = (double) pixelToX ((float) i);

    needsUpdate = true;
    gridLayer = {};
    repaint();
}

void SplineEditor::resized()
{
    harmonicsToggle.setBounds (4, getHeight() - 24, 84, 20);
    // Ends 36 pixels above the bottom, clear of the toggle that starts at 24, so the toggle can
    // still be clicked while the view is shown.
    harmonicsView.setBounds (getLocalBounds().reduced (16).withTrimmedBottom (20));

    // A resize discards the zoom and pan: at zoom 1 the upper pan limit is 0, whatever the centre.
    setZoom ({ (float) getWidth() / 2.0f, (float) getHeight() / 2.0f }, { 1.0f, 1.0f });
}

} // namespace wavelith
