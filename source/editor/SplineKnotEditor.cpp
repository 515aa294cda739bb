/*
 * Keeps a row of switches and four slider panels bound to the knot named by a shared selection. A
 * choice in the combo box goes to the selection, which reports back through selectedKnotChanged,
 * so the box and other views of the selection take the same path into showKnot. That method
 * attaches the switches to the new knot's parameters, replaces the slider panels, then styles and
 * lays them out again. The panels are null until it has first run, so painting, styling and layout
 * check for that.
 */
#include "editor/SplineKnotEditor.h"

namespace wavelith
{
SplineKnotEditor::SplineKnotEditor (SplineParameters& splineParametersToUse,
                                    ParameterHub& hubToUse,
                                    const juce::String& midSideID,
                                    KnotSelection& selectionToUse)
    : selection (selectionToUse),
      splineParameters (splineParametersToUse),
      hub (hubToUse),
      valueTreeState (hubToUse.getState()),
      selectedKnotLabel ({}, "Selected Knot"),
      activeButton (*this, valueTreeState, {}),
      linkedButton (*this, valueTreeState, {}),
      channelLabels (valueTreeState, midSideID, false, &hub)
{
    // Both switches were built with an empty parameter ID; showKnot attaches them to a knot's
    // parameters.
    activeButton.getControl().setButtonText ("Knot is Active");
    linkedButton.getControl().setButtonText ("Knot is Linked");
    activeButton.getControl().tooltip.describe ("On: the curve passes through this knot.");
    linkedButton.getControl().tooltip.describe ("On: both channels use channel 0's values of this knot.");
    // The curve view has no tooltip (it would cover the curve being edited): its keys are told here.
    knotSelector.setTooltip ("The knot this panel and the curve view edit. In the curve view, Tab or 1-15 select a knot, "
                             "the arrows move it, Ctrl+arrows change its tangent and smoothness, Space switches it; "
                             "Shift for fine steps, Alt for channel 1.");

    addAndMakeVisible (selectedKnotLabel);
    addAndMakeVisible (channelLabels);
    addAndMakeVisible (knotSelector);

    for (int i = 1; i <= (int) splineParameters.knotParameters.size(); ++i)
        knotSelector.addItem (juce::String (i), i);

    // No item (ID 0) selects nothing: the selection ignores index -1.
    knotSelector.onChange = [this] { selection.select (knotSelector.getSelectedId() - 1); };

    // This runs resized() while the slider panels are still null; showKnot lays them out once they
    // exist.
    setSize (360, 120);
    // The first knot is fetched directly, and later ones arrive through the listener added next.
    showKnot (selection.getSelectedKnot());
    selection.addListener (this);
}

SplineKnotEditor::~SplineKnotEditor()
{
    // The selection outlives this panel and would otherwise keep a dangling listener.
    selection.removeListener (this);
}

void SplineKnotEditor::selectedKnotChanged (int index)
{
    showKnot (index);
}

void SplineKnotEditor::showKnot (int index)
{
    // An index outside the knots, such as -1, leaves the previous knot on show.
    if (! juce::isPositiveAndBelow (index, (int) splineParameters.knotParameters.size()))
        return;

    selectedKnot = index;
    // Item IDs are the index plus one because a ComboBox reserves 0 for no choice: knot 0 is item
    // 1. Without a notification, onChange does not select the knot again.
    knotSelector.setSelectedId (index + 1, juce::dontSendNotification);
    const auto& knot = splineParameters.knotParameters[(size_t) index];
    const auto linkID = knot.linked.getParameter()->paramID;

    linkedButton.attach (linkID);
    activeButton.attach (knot.enabled.getParameter()->paramID);

    using Values = KnotChannelParameters;

    struct Control
    {
        juce::String name;
        // A pointer to member lets one table row pick the same value from both channels.
        juce::AudioParameterFloat* Values::*member;
        const char* whatItDoes;
    };

    const std::array<Control, 4> controls { {
        { xName, &Values::x, "The knot's input value." },
        { yName, &Values::y, "The knot's output value: the curve passes through (X, Y)." },
        { "Tangent", &Values::tangent, "The curve's slope at the knot." },
        { "Smoothness", &Values::smoothness, "How the curve runs to the neighbouring knots: 0 straight, 1 curved." },
    } };

    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto& slot = knotControls[i];
        const auto& [name, member, whatItDoes] = controls[i];

        // The old panel leaves the child list here and is destroyed when its slot is reassigned
        // below.
        if (slot != nullptr)
            removeChildComponent (slot.get());

        // All four panels get the same link ID, so one switch links all the knot's values.
        auto control = std::make_unique<LinkableControl<AttachedSlider>> (valueTreeState, name, linkID,
                                                                         (knot.channels[0].*member)->paramID,
                                                                         (knot.channels[1].*member)->paramID,
                                                                         false, &hub);
        control->describe (whatItDoes);
        slot = std::move (control);
        addAndMakeVisible (*slot);
    }

    const auto& xUnit = splineParameters.xUnit;
    const auto& yUnit = splineParameters.yUnit;

    for (int channel = 0; channel < 2; ++channel)
    {
        knotControls[0]->getControl (channel).getControl().setTextValueSuffix (xUnit);
        knotControls[1]->getControl (channel).getControl().setTextValueSuffix (yUnit);

        // A slope is output per input: "dB" over "ms" would read "dB/ms". With equal units it is a
        // plain ratio and gets no suffix.
        if (yUnit != xUnit)
            knotControls[2]->getControl (channel).getControl().setTextValueSuffix (yUnit + "/" + xUnit);
    }

    channelLabels.setPanelStyle (style);

    // The panels are new, so they need the stored style again.
    for (auto& control : knotControls)
        control->setPanelStyle (style);

    // The panel's own size has not changed, so nothing else would give the new children their
    // bounds.
    resized();
}

void SplineKnotEditor::setPanelStyle (const PanelStyle& newStyle)
{
    // Kept for the panels that showKnot builds later.
    style = newStyle;
    channelLabels.setPanelStyle (style);

    for (auto& control : knotControls)
        if (control != nullptr)
            control->setPanelStyle (style);

    repaint();
}

void SplineKnotEditor::paint (juce::Graphics& g)
{
    // The header strip behind the label, the selector and the switches.
    const auto right = knotControls[3] != nullptr ? knotControls[3]->getRight() : getWidth();
    const auto rowHeight = getHeight() / 4;

    g.setColour (style.backgroundColour);
    g.fillRect (0, 0, right, rowHeight);
    g.setColour (style.lineColour);
    // One pixel taller than the fill, so the bottom line falls on the top pixel row of the slider
    // panels.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) right, (float) (rowHeight + 1)), 1.0f);
}

void SplineKnotEditor::resized()
{
    const auto width = getWidth();
    // Horizontal measures are for a width of 598 and scale with it, but the selector stays 60
    // pixels wide. At width 488 the switches start at 106.1 + 60 + 24.5, cut to 190.
    const auto scale = (float) width / 598.0f;
    const auto rowHeight = getHeight() / 4;

    selectedKnotLabel.setBounds (0, 0, (int) (130.0f * scale), rowHeight);
    knotSelector.setBounds ((int) (130.0f * scale), rowHeight / 10, 60, (int) (0.8f * (float) rowHeight));

    const auto togglesLeft = (int) (130.0f * scale + 60.0f + 30.0f * scale);
    juce::Grid toggles;
    toggles.templateColumns = { juce::Grid::TrackInfo (juce::Grid::Fr (1)), juce::Grid::TrackInfo (juce::Grid::Fr (1)) };
    toggles.templateRows = { juce::Grid::TrackInfo (juce::Grid::Fr (1)) };
    toggles.items = { juce::GridItem (activeButton.getControl()), juce::GridItem (linkedButton.getControl()) };
    toggles.performLayout ({ togglesLeft, 0, width - togglesLeft, rowHeight });

    const auto labelsWidth = (int) (50.0f * scale);
    channelLabels.setBounds (0, rowHeight, labelsWidth, 3 * rowHeight);

    // False during the constructor's setSize, before the panels are built.
    if (std::all_of (knotControls.begin(), knotControls.end(), [] (auto& c) { return c != nullptr; }))
    {
        // Neighbouring panels overlap by a pixel so that their outlines coincide.
        const auto controlWidth = (int) std::floor (((float) width - 50.0f * scale + 4.0f) * 0.25f);

        // At width 488 the labels take 40 pixels and each panel 112, so the panels start at 39,
        // 150, 261 and 372, each one pixel before the last one ends.
        for (int i = 0; i < 4; ++i)
            knotControls[(size_t) i]->setBounds (labelsWidth + i * controlWidth - (i + 1), rowHeight, controlWidth, 3 * rowHeight);
    }
}

} // namespace wavelith
