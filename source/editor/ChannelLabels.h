#pragma once

#include "editor/PanelStyle.h"
#include "editor/ParameterHub.h"

#include <array>
#include <memory>

namespace wavelith
{
//==============================================================================
/**
    The column that names the channel rows of the linked stereo panels beside it: "Left" and
    "Right", or "Mid" and "Side" while the mid/side switch is on, and optionally "Link" for the
    link row.

    The first row stays empty, level with the panels' name rows. The texts follow the switch
    however it changes, told by the editor's ParameterHub; a change made on another thread is
    applied on the message thread.
*/
class ChannelLabels : public juce::Component
{
public:
    /** @param state          the value tree state holding the switch; must outlive this
        @param midSideID      the mid/side switch to follow
        @param withLinkLabel  whether a fourth row names the link row
        @param hub            the editor's hub, which tells the column of mid/side changes;
                              must outlive this. Without one it listens through a hub of its own.
    */
    ChannelLabels (juce::AudioProcessorValueTreeState& state, const juce::String& midSideID, bool withLinkLabel,
                   ParameterHub* hub = nullptr);
    ~ChannelLabels() override;

    /** The label of channel 0 or 1. */
    juce::Label& getLabel (int channel) noexcept { return labels[(size_t) channel]; }

    /** The "Link" label, or null without a link row. */
    juce::Label* getLinkLabel() noexcept { return linkLabel.get(); }

    /** Sets the panel's colours and row lines, and repaints. */
    void setPanelStyle (const PanelStyle& newStyle);
    const PanelStyle& getPanelStyle() const noexcept { return style; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void followMidSide();

    std::array<juce::Label, 2> labels;
    std::unique_ptr<juce::Label> linkLabel;
    juce::String parameterID;
    juce::AudioProcessorValueTreeState& valueTreeState;
    PanelStyle style;

    std::unique_ptr<ParameterHub> ownHub; // only without the editor's hub
    ParameterHub::Subscription midSideChanges;

    JUCE_DECLARE_NON_COPYABLE (ChannelLabels)
};

} // namespace wavelith
