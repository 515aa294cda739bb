#pragma once

#include "editor/Knob.h"
#include "editor/ParameterTooltip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wavelith
{
//==============================================================================
/**
    One framework control bound to one parameter through the value tree state's own
    attachment classes, and re-bindable to another parameter at run time.

    The control is created, shown and added to its owner component by the constructor, and
    removed from it by the destructor. Binding shows the parameter's value at once and from then
    on keeps control and parameter in step, change gestures included. The linked stereo
    controls re-bind their channel-1 control whenever the link switch changes.

    Instantiated for (Knob, SliderAttachment), and the combo box and toggle button with a
    ParameterTooltip, with (ComboBoxAttachment) and (ButtonAttachment): binding also tells the
    control's tooltip which parameter it shows.
*/
template <typename Control, typename Attachment>
class Attached
{
public:
    /** Creates the control, runs `setup` on it (when given), binds it and adds it to `owner`.

        @param owner        the component that shows the control; must outlive this
        @param state        the value tree state holding the parameters; must outlive this
        @param parameterID  the parameter to bind; empty leaves the control unbound, and an ID
                            the state does not know binds it to nothing
        @param setup        configures the control before it is bound (items, style, ...)
    */
    Attached (juce::Component& owner,
              juce::AudioProcessorValueTreeState& state,
              const juce::String& parameterID,
              std::function<void (Control&)> setup = {});

    virtual ~Attached();

    /** Binds the control to another parameter and shows that parameter's value at once.
        An empty ID keeps the present binding. A burst of key presses still open on the old
        parameter ends first.
    */
    void attach (const juce::String& parameterID);

    Control& getControl() noexcept { return *control; }
    const Control& getControl() const noexcept { return *control; }

private:
    void endKeyGesture();

    std::unique_ptr<Control> control;
    std::unique_ptr<Attachment> attachment;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Component& owner;

    JUCE_DECLARE_NON_COPYABLE (Attached)
};

using AttachedToggleButton = Attached<WithParameterTooltip<juce::ToggleButton>, juce::AudioProcessorValueTreeState::ButtonAttachment>;

//==============================================================================
/** A rotary knob bound to a parameter, with the framework's default text box. */
class AttachedSlider : public Attached<Knob, juce::AudioProcessorValueTreeState::SliderAttachment>
{
public:
    AttachedSlider (juce::Component& owner,
                    juce::AudioProcessorValueTreeState& state,
                    const juce::String& parameterID,
                    juce::Slider::SliderStyle style = juce::Slider::RotaryHorizontalVerticalDrag);
};

//==============================================================================
/** A combo box bound to a choice parameter; item i of `items` gets the item ID i + 1. */
class AttachedComboBox : public Attached<WithParameterTooltip<juce::ComboBox>, juce::AudioProcessorValueTreeState::ComboBoxAttachment>
{
public:
    AttachedComboBox (juce::Component& owner,
                      juce::AudioProcessorValueTreeState& state,
                      const juce::String& parameterID,
                      const juce::StringArray& items);
};

} // namespace wavelith
