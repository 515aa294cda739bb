#pragma once

#include "editor/Attached.h"
#include "editor/PanelStyle.h"
#include "editor/ParameterHub.h"

#include <array>
#include <memory>

namespace wavelith
{
//==============================================================================
/**
    A framed panel for a parameter that exists once per channel: a name row, one control per
    channel and, optionally, the pair's link toggle.

    Linking is shown by re-binding, not by hiding: while the link switch is on, the channel-1
    control is bound to the channel-0 parameter, so both controls show and move the same value;
    when the link goes off it is bound to its own parameter again and shows that value at once.
    The panel follows the switch however it changes (its own toggle, the host, a preset), told
    by the editor's ParameterHub; a change made on another thread is applied on the message
    thread, the latest value winning.

    @tparam T   AttachedSlider (a knob per channel) or AttachedToggleButton (a tick box per
                channel, always with a link toggle)
*/
template <typename T>
class LinkableControl : public juce::Component
{
public:
    /** Builds the panel and binds both controls from the link switch's present state.

        @param state           the value tree state holding the parameters; must outlive this
        @param name            shown in the name row
        @param linkID          the pair's link switch
        @param channel0ID      the channel-0 parameter
        @param channel1ID      the channel-1 parameter
        @param withLinkToggle  whether the panel has a link row with a toggle; toggle pairs
                               always have one. Without it the panel still follows the switch.
        @param hub             the editor's hub, which tells the panel of link changes; must
                               outlive this. Without one the panel listens through a hub of its
                               own.
    */
    LinkableControl (juce::AudioProcessorValueTreeState& state,
                     const juce::String& name,
                     const juce::String& linkID,
                     const juce::String& channel0ID,
                     const juce::String& channel1ID,
                     bool withLinkToggle = true,
                     ParameterHub* hub = nullptr);

    ~LinkableControl() override;

    /** The control of channel 0 or 1. */
    T& getControl (int channel) noexcept { return controls[(size_t) channel]; }

    /** The link toggle, or null when the panel has none. */
    AttachedToggleButton* getLinkToggle() noexcept { return linkToggle.get(); }

    juce::Label& getLabel() noexcept { return label; }

    /** Says, in both channel controls' tooltips, what the pair does. */
    void describe (const juce::String& whatItDoes);

    /** Sets the panel's colours, row lines and inset, and repaints. */
    void setPanelStyle (const PanelStyle& newStyle);
    const PanelStyle& getPanelStyle() const noexcept { return style; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void followLink();

    std::unique_ptr<AttachedToggleButton> linkToggle;
    std::array<T, 2> controls;
    juce::Label label;
    std::array<juce::String, 2> channelIDs;
    juce::String linkID;
    juce::AudioProcessorValueTreeState& valueTreeState;
    PanelStyle style;

    std::unique_ptr<ParameterHub> ownHub; // only without the editor's hub
    ParameterHub::Subscription linkChanges;

    JUCE_DECLARE_NON_COPYABLE (LinkableControl)
};

} // namespace wavelith
