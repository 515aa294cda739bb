#pragma once

#include "editor/Attached.h"
#include "editor/ChannelLabels.h"
#include "editor/KnotSelection.h"
#include "editor/LinkableControl.h"
#include "editor/PanelStyle.h"
#include "editor/ParameterHub.h"
#include "parameters/SplineParameters.h"

#include <array>
#include <memory>

namespace wavelith
{
//==============================================================================
/**
    The panel under the curve view that edits one knot, the selected one: a knot selector, the
    knot's enable and link switches, and linked stereo knobs for its X, Y, Tangent and
    Smoothness beside a column of channel labels.

    It shows the editor's KnotSelection: choosing a knot in the selector selects it (and so
    in the curve view too), and a knot picked in the curve view shows here. The four knob
    panels are bound to one knot's parameters, so they are rebuilt whenever another knot is
    selected.
*/
class SplineKnotEditor : public juce::Component,
                         private KnotSelection::Listener
{
public:
    /** Shows the selection's knot.

        @param splineParameters  the knot parameters; must outlive this
        @param hub               the editor's hub of the value tree state holding them; must
                                 outlive this
        @param midSideID         the mid/side switch the channel labels follow
        @param selection         the editor's selected knot; must outlive this
    */
    SplineKnotEditor (SplineParameters& splineParameters,
                      ParameterHub& hub,
                      const juce::String& midSideID,
                      KnotSelection& selection);

    ~SplineKnotEditor() override;

    /** The shown knot: the editor's selection. */
    int getSelectedKnot() const noexcept { return selectedKnot; }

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
    void selectedKnotChanged (int index) override;

    /** Re-binds the switches and rebuilds the knob panels for knot `index` (0..14). */
    void showKnot (int index);

    juce::String xName { "X" };
    juce::String yName { "Y" };
    KnotSelection& selection;
    int selectedKnot = -1;
    SplineParameters& splineParameters;
    ParameterHub& hub;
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

} // namespace wavelith
