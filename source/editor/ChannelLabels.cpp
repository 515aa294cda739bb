/*
 * Names the channel rows beside linked panels and switches the names with the mid/side parameter.
 * A ParameterHub subscription calls followMidSide(), which reads the parameter afresh and rewrites
 * both texts.
 */
#include "editor/ChannelLabels.h"

namespace wavelith
{
ChannelLabels::ChannelLabels (juce::AudioProcessorValueTreeState& state, const juce::String& midSideID, bool withLinkLabel,
                              ParameterHub* hub)
    : labels { { juce::Label ({}, "Left"), juce::Label ({}, "Right") } },
      linkLabel (withLinkLabel ? std::make_unique<juce::Label> (juce::String(), "Link") : nullptr),
      parameterID (midSideID),
      valueTreeState (state)
{
    // The fallback hub is kept in ownHub, so it lives as long as the subscription made on it.
    if (hub == nullptr)
        hub = (ownHub = std::make_unique<ParameterHub> (state)).get();

    midSideChanges = hub->subscribe ({ parameterID }, [this] { followMidSide(); });
    followMidSide();

    for (auto* label : { &labels[0], &labels[1], linkLabel.get() })
    {
        if (label != nullptr)
        {
            addAndMakeVisible (*label);
            label->setJustificationType (juce::Justification::centred);
        }
    }
}

ChannelLabels::~ChannelLabels()
{
    // The callback captures this, so the subscription is dropped before any member is destroyed.
    midSideChanges = {};
}

void ChannelLabels::followMidSide()
{
    // An unknown ID gives null and reads as left/right; otherwise the normalised value counts as
    // on from 0.5.
    const auto* midSide = valueTreeState.getParameter (parameterID);
    const auto isMidSide = midSide != nullptr && midSide->getValue() >= 0.5f;

    labels[0].setText (isMidSide ? "Mid" : "Left", juce::dontSendNotification);
    labels[1].setText (isMidSide ? "Side" : "Right", juce::dontSendNotification);
}

void ChannelLabels::setPanelStyle (const PanelStyle& newStyle)
{
    style = newStyle;
    repaint();
}

void ChannelLabels::paint (juce::Graphics& g)
{
    style.paint (g, getWidth(), getHeight(), linkLabel != nullptr);
}

void ChannelLabels::resized()
{
    const auto height = (float) getHeight();
    // Rows are 3 pixels apart, and y starts one step down to skip the empty row. With the link
    // row, a height of 129 gives rows of 30 at 33, 66 and 99, ending at 129.
    const auto rowHeight = linkLabel != nullptr ? (height - 9.0f) * 0.25f : (height - 6.0f) / 3.0f;
    const auto step = rowHeight + 3.0f;
    auto y = step;

    for (auto* label : { &labels[0], &labels[1], linkLabel.get() })
    {
        if (label != nullptr)
        {
            label->setBounds (0, (int) y, getWidth(), (int) rowHeight);
            y += step;
        }
    }
}

} // namespace wavelith
