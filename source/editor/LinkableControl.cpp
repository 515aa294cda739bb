/*
 * Builds a panel of two channel controls and decides which parameter the second one is bound to.
 * The constructor subscribes to the link switch through a hub, then binds once by hand; from there
 * a link change runs followLink(), which reads the switch anew and re-binds. Layout and painting
 * both take the number of rows from whether a link toggle exists, so the lines drawn fit the
 * controls placed.
 */
#include "editor/LinkableControl.h"

#include <type_traits>

namespace wavelith
{
namespace
{
template <typename T>
constexpr bool isSliderPair = std::is_same_v<T, AttachedSlider>;
}

template <typename T>
LinkableControl<T>::LinkableControl (juce::AudioProcessorValueTreeState& state,
                                     const juce::String& name,
                                     const juce::String& linkIDToUse,
                                     const juce::String& channel0ID,
                                     const juce::String& channel1ID,
                                     bool withLinkToggle,
                                     ParameterHub* hub)
    : linkToggle (withLinkToggle || ! isSliderPair<T> ? std::make_unique<AttachedToggleButton> (*this, state, linkIDToUse)
                                                      : nullptr),
      controls { { { *this, state, channel0ID }, { *this, state, channel0ID } } },
      label ({}, name),
      channelIDs { channel0ID, channel1ID },
      linkID (linkIDToUse),
      valueTreeState (state)
{
    // A hub made here belongs to the panel. ownHub is declared before linkChanges, so it is
    // destroyed after the subscription that points to it.
    if (hub == nullptr)
        hub = (ownHub = std::make_unique<ParameterHub> (state)).get();

    linkChanges = hub->subscribe ({ linkID }, [this] { followLink(); });
    // Subscribing runs no callback, and both controls were constructed on channel 0, so channel 1
    // gets its proper binding here.
    followLink();

    addAndMakeVisible (label);
    label.setJustificationType (juce::Justification::centred);

    if (linkToggle != nullptr)
        linkToggle->getControl().tooltip.describe ("On: both channels use channel 0's value, and both controls move it.");

    // Comes last because it leads to resized(), which lays out the members set up above. Either
    // height gives rows of 30 pixels: 120 / 4 or 90 / 3.
    setSize (90, linkToggle != nullptr ? 120 : 90);
}

template <typename T>
LinkableControl<T>::~LinkableControl()
{
    linkChanges = {}; // no link change may reach a half-destroyed panel
}

template <typename T>
void LinkableControl<T>::followLink()
{
    // An unknown link switch counts as off.
    const auto* link = valueTreeState.getParameter (linkID);
    const auto isLinked = link != nullptr && link->getValue() >= 0.5f;
    controls[1].attach (isLinked ? channelIDs[0] : channelIDs[1]);
}

template <typename T>
void LinkableControl<T>::describe (const juce::String& whatItDoes)
{
    for (auto& control : controls)
        control.getControl().tooltip.describe (whatItDoes);
}

template <typename T>
void LinkableControl<T>::setPanelStyle (const PanelStyle& newStyle)
{
    // The inset is part of the layout, so a repaint alone would leave the controls at their old
    // width.
    style = newStyle;
    resized();
    repaint();
}

template <typename T>
void LinkableControl<T>::paint (juce::Graphics& g)
{
    style.paint (g, getWidth(), getHeight(), linkToggle != nullptr);
}

template <typename T>
void LinkableControl<T>::resized()
{
    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    const auto hasLinkRow = linkToggle != nullptr;
    const auto width = (float) getWidth();
    // Matches the equal grid rows below. A row of 30 pixels gives a slider 30 high, or a tick box
    // 22 high (30 - 8).
    const auto rowHeight = hasLinkRow ? (float) getHeight() * 0.25f : (float) getHeight() / 3.0f;
    const auto innerWidth = width - 2.0f * style.inset;

    juce::Grid grid;
    grid.templateColumns = { Track (Fr (1)) };
    grid.templateRows = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };

    if (hasLinkRow)
        grid.templateRows.add (Track (Fr (1)));

    const auto centred = [] (juce::GridItem item)
    {
        return item.withAlignSelf (juce::GridItem::AlignSelf::center)
                   .withJustifySelf (juce::GridItem::JustifySelf::center);
    };

    grid.items.add (centred (juce::GridItem (label).withWidth (innerWidth)));

    for (auto& control : controls)
    {
        if constexpr (isSliderPair<T>)
            grid.items.add (centred (juce::GridItem (control.getControl()).withWidth (innerWidth).withHeight ((float) (int) rowHeight)));
        else
            grid.items.add (centred (juce::GridItem (control.getControl()).withWidth (26.0f).withHeight ((float) ((int) rowHeight - 8))));
    }

    if (hasLinkRow)
        grid.items.add (centred (juce::GridItem (linkToggle->getControl()).withWidth (26.0f)));

    grid.performLayout (getLocalBounds());
}

// The member definitions live in this source file, so a panel of another control type needs its
// own line here to link.
template class LinkableControl<AttachedSlider>;
template class LinkableControl<AttachedToggleButton>;

} // namespace wavelith
