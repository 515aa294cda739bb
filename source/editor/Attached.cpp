/*
 * Creates a control, ties it to a parameter through a JUCE attachment and manages the lifetime of
 * both. Construction runs setup, then attach(), then adds the control to its owner; the slider and
 * combo box classes only supply the setup step.
 */
#include "editor/Attached.h"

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
    // Setup must precede binding: the attachment pushes the parameter's value into the control at
    // once, and a combo box can only select an item it already has.
    if (setup != nullptr)
        setup (*control);

    attach (parameterID);
    owner.addAndMakeVisible (*control);
}

template <typename Control, typename Attachment>
Attached<Control, Attachment>::~Attached()
{
    owner.removeChildComponent (control.get());
    // The attachment refers to the control and unregisters from it when destroyed, so it has to go
    // first.
    attachment.reset();
    control.reset();
}

template <typename Control, typename Attachment>
void Attached<Control, Attachment>::attach (const juce::String& parameterID)
{
    if (parameterID.isEmpty())
        return;

    // The old binding goes first, so the control never follows two parameters at once.
    attachment.reset();
    attachment = std::make_unique<Attachment> (valueTreeState, parameterID, *control);
}

// The member definitions are visible only in this source file, so another Control and Attachment
// pair needs its own line here or it will not link.
template class Attached<juce::Slider, juce::AudioProcessorValueTreeState::SliderAttachment>;
template class Attached<juce::ComboBox, juce::AudioProcessorValueTreeState::ComboBoxAttachment>;
template class Attached<juce::ToggleButton, juce::AudioProcessorValueTreeState::ButtonAttachment>;

//==============================================================================
AttachedSlider::AttachedSlider (juce::Component& owner,
                                juce::AudioProcessorValueTreeState& state,
                                const juce::String& parameterID,
                                juce::Slider::SliderStyle style)
    : Attached (owner, state, parameterID, [style] (juce::Slider& slider) { slider.setSliderStyle (style); })
{
}

AttachedComboBox::AttachedComboBox (juce::Component& owner,
                                    juce::AudioProcessorValueTreeState& state,
                                    const juce::String& parameterID,
                                    const juce::StringArray& items)
    : Attached (owner, state, parameterID, [items] (juce::ComboBox& box)
                {
                    // IDs follow the position in the list, so an empty entry leaves a gap: "X",
                    // "", "Y" gives the IDs 1 and 3.
                    for (int i = 0; i < items.size(); ++i)
                        if (items[i].isNotEmpty())
                            box.addItem (items[i], i + 1);

                    // A silent starting selection, which remains if no parameter is bound;
                    // otherwise binding then applies the parameter's value.
                    if (! items.isEmpty())
                        box.setSelectedId (1, juce::dontSendNotification);
                })
{
}

} // namespace wavelith
