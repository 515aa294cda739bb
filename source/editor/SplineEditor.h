#pragma once

#include "editor/HarmonicsView.h"
#include "editor/InputSpanFollower.h"
#include "editor/KeyGesture.h"
#include "editor/KnotSelection.h"
#include "editor/ParameterHub.h"
#include "parameters/LinkableParameter.h"
#include "parameters/SplineParameters.h"
#include "processor/InputSpan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    The curve view: the transfer curve of both channels over a labelled grid, with the knots and
    their tangent and smoothness handles, edited with the mouse.

    Drag a knot to move it, a tangent handle to change the slope, the smoothness handle to
    change the smoothness; double-click a knot to enable or disable it, or, on channel 1 (Alt or
    the right button picks it), to link or unlink it. The mouse wheel and a pinch zoom around the
    mouse, dragging empty space pans. The curve is evaluated by the audio path's own shaper
    from the parameters' current values, without the audio path's smoothing, so the picture is
    the curve the processor is heading for. Knots show while the mouse is over this view or over
    `knotPanelArea` (the knot panel below, which sends this view no mouse events: the editor's
    timer repaints it at 20 Hz). The knots and the curve are drawn from one reading of the knot
    parameters, the knot set the audio path loads (SplineParameters::readKnotSet), read again
    whenever the editor's ParameterHub reports a change of a knot or symmetry parameter.

    The selected knot is the editor's KnotSelection: picking a knot here selects it, and the
    halo follows the selection however it changes. The selected knot is always drawn, the others
    while the mouse is near or the view has the keyboard focus.

    A click gives the view the keys (see keyPressed()): they select a knot, move it, change its
    tangent and smoothness and switch it, a burst of presses on one knot being one undo step.

    Given the processor's InputSpan, it shows per channel where the shaper's input has been over
    the last ~100 ms: a brighter band on the curve over that span, with its two ends marked
    (InputSpanFollower holds and releases it). The background and the grid are drawn once
    per size, zoom and pan into an image, the curves' paths built once per curve; a tick
    repaints only when the band, the knots' visibility or the readout changed, and the band only
    where its ends moved. A toggle at the bottom left shows the
    HarmonicsView of the same curve over it.
*/
class SplineEditor : public juce::Component,
                     private KnotSelection::Listener
{
public:
    /** What the current mouse drag edits. */
    enum class DragMode
    {
        pan = 0,
        moveKnot = 1,
        tangentLeft = 2,
        tangentRight = 3,
        smoothnessHandle = 4
    };

    /** @param splineParameters  the knot parameters; must outlive this
        @param hub               the editor's hub of the value tree state holding them; must
                                 outlive this
        @param symmetry          the "Symmetry" pair, or null to draw both curves unsymmetric
        @param selection         the editor's selected knot; must outlive this
    */
    SplineEditor (SplineParameters& splineParameters,
                  ParameterHub& hub,
                  LinkableParameter<WrappedBoolParameter>* symmetry,
                  KnotSelection& selection);

    ~SplineEditor() override;

    /** Reads the knot set again, marks the sampled curves for re-evaluation and repaints (what
        a change of a knot or symmetry parameter does).
    */
    void markForUpdate();

    /** Shows where the input of the processor's shaper is; null shows nothing. The span must
        outlive this or be replaced first.
    */
    void showInputOf (InputSpan* span) noexcept { inputSpan = span; }

    /** Takes the spans handed over since the last call and repaints when the band moved; the
        hub's timer calls it with the present time.
    */
    void followInput (double nowMs);

    /** What the band of a channel shows. */
    const InputSpanFollower& getInputFollower (int channel) const noexcept { return followers[(size_t) (channel & 1)]; }

    /** The harmonics the curve makes of a sine, shown over this view while its toggle is on. */
    HarmonicsView& getHarmonicsView() noexcept { return harmonicsView; }
    juce::Button& getHarmonicsToggle() noexcept { return harmonicsToggle; }

    /** The selected knot (the editor's selection). */
    int getSelectedKnot() const noexcept { return selection.getSelectedKnot(); }

    /** The area, in this component's coordinates, over which the mouse also shows the knots. */
    void setKnotPanelArea (juce::Rectangle<int> area) noexcept { knotPanelArea = area; }
    juce::Rectangle<int> getKnotPanelArea() const noexcept { return knotPanelArea; }

    //==============================================================================
    /** Zooms to `newZoom` (each axis at least 1) keeping the value under `centre` in place. */
    void setZoom (juce::Point<float> centre, juce::Point<float> newZoom);

    juce::Point<float> getZoom() const noexcept { return zoom; }
    juce::Point<float> getPan() const noexcept { return pan; }

    /** Value-to-pixel and pixel-to-value mappings at the present zoom and pan. */
    float xToPixel (float x) const;
    float yToPixel (float y) const;
    float pixelToX (float pixel) const;
    float pixelToY (float pixel) const;

    /** The pixel position of a knot on a channel, from the knot set last read. */
    juce::Point<float> getKnotPosition (int knotIndex, int channel) const;

    DragMode getDragMode() const noexcept { return dragMode; }
    int getEditChannel() const noexcept { return editChannel; }

    /** The sampled curves of the last paint: the x value of every pixel column, and each
        channel's curve value there.
    */
    const std::vector<double>& getSampleXs() const noexcept { return sampleXs; }
    const std::vector<double>& getSampleYs (int channel) const noexcept { return sampleYs[(size_t) channel]; }

    //==============================================================================
    /** Distance from a knot to its tangent handles; also the double-click reach and the
        halo's size, in pixels.
    */
    float handleLength = 20.0f;
    float knotSize = 10.0f;
    float handleSize = 6.0f;
    int numVerticalLines = 8;
    int numHorizontalLines = 8;
    juce::Colour backgroundColour { 0xff000000 };
    juce::Colour gridColour { 0xff2a2a2a };
    juce::Colour gridTextColour { 0xff555555 };
    juce::Colour readoutColour { 0xffffffff };
    std::array<juce::Colour, 2> haloColours { juce::Colour (0x9920b2aa), juce::Colour (0x99f08080) };
    std::array<juce::Colour, 2> curveColours { juce::Colour (0xff0000ff), juce::Colour (0xffff0000) };
    std::array<juce::Colour, 2> knotColours { juce::Colour (0xff4682b4), juce::Colour (0xffff4500) };
    /** The band of the input on each channel's curve, and its end marks. */
    std::array<juce::Colour, 2> bandColours { juce::Colour (0xb08cb4ff), juce::Colour (0xb0ff9c8c) };
    float bandWidth = 5.0f;
    juce::Font font;
    float wheelZoomSensitivity = 0.25f;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The keys, on the selected knot, with Shift for fine steps and Alt for channel 1 (as Alt
        picks it for the mouse):
        - Tab and Shift+Tab select the next and the previous knot; 1 to 9 select knot 1 to 9, two
          digits typed quickly knot 10 to 15 (0 alone is knot 10).
        - Left and Right move the knot's X, Up and Down its Y.
        - Ctrl (Cmd on macOS) with Up and Down changes the tangent, with Right and Left the
          smoothness.
        - Space or Return switches the knot on or off, or with Alt links or unlinks it, as a
          double-click does.
        Steps are those of the knot panel's knobs (KeySteps). Other keys are left to the editor.
    */
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    // The knot set drawn, the mapping and the tick (SplineEditor.cpp).
    void updateSampling();
    void tick();
    bool knotsShown();
    void readSymmetry();
    void showHarmonics (bool shouldShow);
    void selectedKnotChanged (int index) override;
    const KnotChannelParameters& parametersOf (int knotIndex, int channel) const;
    const KnotValues& knotValues (int knotIndex, int channel) const;

    // The mouse interaction (SplineEditorMouse.cpp).
    struct NearestKnot
    {
        int index = -1;
        float distance = 0.0f;
    };

    /** The knot nearest to the mouse on the channel the event picks; sets editChannel. */
    NearestKnot findNearestKnot (const juce::MouseEvent&);

    // The keyboard (SplineEditorKeys.cpp).
    enum class KeyEdit { x, y, tangent, smoothness };
    bool selectByKey (const juce::KeyPress&);
    void editByKey (KeyEdit what, int channel, double steps, bool fine);
    void toggleByKey (int channel);

    // The painting layers (SplineEditorLayers.cpp).
    void evaluateCurves();
    void renderGrid (float scale);
    void paintGrid (juce::Graphics&);
    void paintKnots (juce::Graphics&, bool allKnots);
    void buildCurvePaths();
    void paintCurves (juce::Graphics&);

    // The band of the input (SplineEditorBand.cpp).
    void paintInput (juce::Graphics&);
    juce::Rectangle<int> curveBounds (int channel, float fromX, float toX) const;

    juce::Rectangle<int> knotPanelArea;
    SplineParameters& splineParameters;
    KnotSelection& selection;
    juce::NormalisableRange<float> rangeX, rangeY, rangeTangent;
    std::atomic<bool> needsUpdate { true };
    DragMode dragMode = DragMode::pan;
    int editChannel = 0;
    float valueAtDown = 0.0f;
    juce::Point<float> zoom { 1.0f, 1.0f };
    juce::Point<float> pan { 0.0f, 0.0f };
    juce::Point<float> panAtDown { 0.0f, 0.0f };

    // The knot set drawn and evaluated: refreshed at every delivered parameter change, so the
    // mouse picks the knots where they are drawn.
    struct CurveKnots
    {
        std::array<bool, 2> symmetric { false, false };
        KnotSet set;
    };

    CurveKnots curveKnots;
    LinkableParameter<WrappedBoolParameter>* symmetry = nullptr;
    std::vector<double> sampleXs;
    std::array<std::vector<double>, 2> sampleYs;

    InputSpan* inputSpan = nullptr;
    std::array<InputSpanFollower, 2> followers;
    bool knotsWereShown = false;

    // The background and the grid at the size they are shown at (empty when they must be drawn
    // again), and the curves as built from the last evaluation.
    juce::Image gridLayer;
    std::array<juce::Path, 2> curvePaths;

    // The keys' burst of edits, on the knot and channel it began on; the number being typed.
    KeyGesture keyGesture;
    int keyKnot = -1, keyChannel = 0;
    int typedNumber = 0;
    double lastDigitMs = -1.0e9;

    juce::TextButton harmonicsToggle { "Harmonics" };
    HarmonicsView harmonicsView;

    ParameterHub::Subscription parameterChanges, ticks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplineEditor)
};

} // namespace wavelith
