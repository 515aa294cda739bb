/*
 * Creates a control, configures it, binds it to a parameter and shows it in its owner, and takes
 * this apart again on destruction. The constructor and later re-bindings share attach(), so a
 * change of parameter follows the same steps as the first binding. The template bodies are in this
 * source file, so other files can link against just the explicit instantiations below.
 */
#include "editor/Attached.h"

#include <type_traits>

namespace wavelith
{
template <typename Control, typename Attachment>
Attached<Control, Attachment>::Attached (juce::Component& ownerToUse,
                                         juce::AudioProcessorValueTreeState& state,
                                         const juce::String& parameterID,
                                         std::function<void (Control&)> setup)
    : control (std::make_unique<Control>()),
      valueTreeState (state),
      owner (ownerToUse)
{
    // Setup has to run before the binding: the combo box attachment turns the parameter's value
    // into an item index from the number of items, so the items must already be there.
    if (setup != nullptr)
        setup (*control);

    attach (parameterID);
    owner.addAndMakeVisible (*control);
}

template <typename Control, typename Attachment>
Attached<Control, Attachment>::~Attached()
{
    // The key gesture ends while the control is still bound. The attachment goes before the
    // control because it listens to the control and deregisters from it when destroyed.
    endKeyGesture();
    owner.removeChildComponent (control.get());
    attachment.reset();
    control.reset();
}

template <typename Control, typename Attachment>
void Attached<Control, Attachment>::attach (const juce::String& parameterID)
{
    if (parameterID.isEmpty())
        return;

    // The old binding goes first, so the control never follows two parameters at once; a
    // gesture of the keys on it must end while it is still bound.
    endKeyGesture();
    // Reset on its own line, because make_unique would otherwise build the new attachment before
    // the assignment destroyed the old one.
    attachment.reset();
    attachment = std::make_unique<Attachment> (valueTreeState, parameterID, *control);
    control->tooltip.bindTo (valueTreeState.getParameter (parameterID));
}

template <typename Control, typename Attachment>
void Attached<Control, Attachment>::endKeyGesture()
{
    // The discarded branch is not instantiated, so control types other than Knob need no
    // endKeyGesture().
    if constexpr (std::is_same_v<Control, Knob>)
        control->endKeyGesture();
}

template class Attached<Knob, juce::AudioProcessorValueTreeState::SliderAttachment>;
template class Attached<WithParameterTooltip<juce::ComboBox>, juce::AudioProcessorValueTreeState::ComboBoxAttachment>;
template class Attached<WithParameterTooltip<juce::ToggleButton>, juce::AudioProcessorValueTreeState::ButtonAttachment>;

//==============================================================================
AttachedSlider::AttachedSlider (juce::Component& owner,
                                juce::AudioProcessorValueTreeState& state,
                                const juce::String& parameterID,
                                juce::Slider::SliderStyle style)
    : Attached (owner, state, parameterID, [style] (Knob& knob) { knob.setSliderStyle (style); })
{
}

AttachedComboBox::AttachedComboBox (juce::Component& owner,
                                    juce::AudioProcessorValueTreeState& state,
                                    const juce::String& parameterID,
                                    const juce::StringArray& items)
    : Attached (owner, state, parameterID, [items] (WithParameterTooltip<juce::ComboBox>& box)
                {
                    // JUCE reserves item ID 0 for "nothing selected", hence i + 1. An empty string
                    // adds no item but still uses up its ID: "A", "", "C" get the IDs 1 and 3.
                    for (int i = 0; i < items.size(); ++i)
                        if (items[i].isNotEmpty())
                            box.addItem (items[i], i + 1);

                    // Gives a box with an empty parameter ID a selection; a binding made
                    // afterwards shows the parameter's value instead.
                    if (! items.isEmpty())
                        box.setSelectedId (1, juce::dontSendNotification);
                })
{
}

} // namespace wavelith
