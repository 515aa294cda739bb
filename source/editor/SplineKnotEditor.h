#pragma once

#include "editor/Attached.h"
#include "editor/ChannelLabels.h"
#include "editor/LinkableControl.h"
#include "editor/PanelStyle.h"
#include "parameters/SplineParameters.h"

#include <array>
#include <memory>

class SplineEditor;

//==============================================================================
/**
    The panel under the curve view that edits one knot, the selected one: a knot selector, the
    knot's enable and link switches, and linked stereo knobs for its X, Y, Tangent and
    Smoothness beside a column of channel labels.

    Selecting a knot here selects it in the curve view, and picking one there selects it here.
    The four knob panels are bound to one knot's parameters, so they are rebuilt whenever
    another knot is selected.
*/
class SplineKnotEditor : public juce::Component,
                         private juce::Timer
{
public:
    /** @param splineParameters  the knot parameters; must outlive this
        @param state             the value tree state holding them; must outlive this
        @param midSideID         the mid/side switch the channel labels follow
    */
    SplineKnotEditor (SplineParameters& splineParameters,
                      juce::AudioProcessorValueTreeState& state,
                      const juce::String& midSideID);

    ~SplineKnotEditor() override;

    /** Shows knot `index` (0..14): re-binds the switches and rebuilds the knob panels. Does
        nothing when the knot is shown already, unless `force` is set; an index out of range is
        ignored.
    */
    void setSelectedKnot (int index, bool force);

    /** setSelectedKnot, then shows the knot in the selector; the selector's change handler
        then tells the curve view, asynchronously.
    */
    void selectKnot (int index, bool force);

    /** The shown knot, or -1 before the first selection. */
    int getSelectedKnot() const noexcept { return selectedKnot; }

    /** Connects the curve view that this panel tells about selections (see
        SplineEditor::setKnotEditor, which calls this).
    */
    void setSplineEditor (SplineEditor* editor) noexcept { splineEditor = editor; }

    /** Gives this panel, its channel labels and its four knob panels the style. */
    void setPanelStyle (const PanelStyle& newStyle);

    //==============================================================================
    juce::ComboBox& getKnotSelector() noexcept { return knotSelector; }
    juce::Label& getSelectedKnotLabel() noexcept { return selectedKnotLabel; }
    AttachedToggleButton& getActiveButton() noexcept { return activeButton; }
    AttachedToggleButton& getLinkedButton() noexcept { return linkedButton; }
    ChannelLabels& getChannelLabels() noexcept { return channelLabels; }

    /** The knob panels in the order X, Y, Tangent, Smoothness; null before a knot is shown. */
    LinkableControl<AttachedSlider>* getKnotControl (int index) noexcept { return knotControls[(size_t) index].get(); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    juce::String xName { "X" };
    juce::String yName { "Y" };
    SplineEditor* splineEditor = nullptr;
    int selectedKnot = -1;
    SplineParameters& splineParameters;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Label selectedKnotLabel;
    juce::ComboBox knotSelector;
    AttachedToggleButton activeButton;
    AttachedToggleButton linkedButton;
    ChannelLabels channelLabels;
    std::array<std::unique_ptr<LinkableControl<AttachedSlider>>, 4> knotControls;
    PanelStyle style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplineKnotEditor)
};
