#pragma once

#include "editor/ABSwitch.h"
#include "editor/Attached.h"
#include "editor/ChannelLabels.h"
#include "editor/GainVuMeter.h"
#include "editor/KnotSelection.h"
#include "editor/LinkableControl.h"
#include "editor/ParameterHub.h"
#include "editor/PresetStrip.h"
#include "editor/SimpleLookAndFeel.h"
#include "editor/SplineEditor.h"
#include "editor/SplineKnotEditor.h"
#include "editor/StateTreeToggle.h"
#include "editor/UndoRedoButtons.h"
#include "editor/XEventQueueDrain.h"
#include "presets/PresetManager.h"

namespace wavelith
{
class WavelithAudioProcessor;

//==============================================================================
/**
    The plug-in's window: the whole design, laid out once at 660 x 808 pixels, shown scaled
    to the window.

    The window keeps the design's aspect ratio between half and twice the design size (a host
    or the corner grip resizes it); the content is scaled uniformly, so no control moves
    relative to another. The width is stored in the parameter tree as "editorWidth", and the
    next editor opens at it.

    The editor owns its look: every child carries it, and while this is the newest open editor
    of the plug-in it is also the framework's default look-and-feel, which menus and dialogs
    without an owner of their own take.

    This folder starts here: Content lists every view in layout order; the views learn of
    parameter changes through its ParameterHub and share its KnotSelection.
*/
class WavelithAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    /** The design size, in pixels. */
    static constexpr int designWidth = 660;
    static constexpr int designHeight = 808;

    /** The width an editor opens at when no width was stored. */
    static constexpr int defaultWidth = 495;

    //==============================================================================
    /** Every control of the editor, at the design size. */
    class Content : public juce::Component
    {
    public:
        /** Every control for `processor`, the outline colour taken from `look`. */
        Content (WavelithAudioProcessor& processor, const SimpleLookAndFeel& look);

        void paint (juce::Graphics&) override;
        void resized() override;

        WavelithAudioProcessor& processor;

        /** How the views below learn of parameter changes, and their repaint timer. */
        ParameterHub parameterHub;

        /** The knot that the curve view and the knot panel show; knot 8 when the editor opens. */
        KnotSelection knotSelection;

        /** The current preset and its mark, told of changes by the hub; the strip shows it. */
        PresetManager presetManager;

        SplineEditor splineEditor;
        SplineKnotEditor knotEditor;
        GainVuMeter gainMeter;
        AttachedToggleButton midSideButton;
        AttachedSlider smoothingSlider;
        juce::Label smoothingLabel;
        AttachedComboBox oversamplingBox;
        AttachedToggleButton linearPhaseButton;
        juce::Label oversamplingLabel;
        LinkableControl<AttachedSlider> inputGainControl;
        LinkableControl<AttachedSlider> outputGainControl;
        LinkableControl<AttachedSlider> wetControl;
        LinkableControl<AttachedToggleButton> symmetryControl;
        ChannelLabels channelLabels;
        juce::TextEditor urlField;

        /** Undo, redo and the A/B comparison, in the strip right of the gain meter. */
        UndoRedoButtons undoRedoButtons;
        ABSwitch abSwitch;

        /** In the bottom strip, beside the name banner. */
        PresetStrip presetStrip;
        StateTreeToggle removeDcButton;

        /** Outline and fill of every panel. */
        juce::Colour lineColour { 0xffffffff };
        juce::Colour panelColour { 0x99000000 };

        juce::Image background;

    private:
        // The meter follows the hub's tick instead of a timer of its own; the preset's mark
        // follows the hub's notifications of the parameters a preset covers.
        ParameterHub::Subscription meterTicks, presetChanges;

        juce::Image scaledBackground; // `background` at the size it is shown at
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    //==============================================================================
    /** The editor's look. Declared first: the content is built in it. */
    SimpleLookAndFeel lookAndFeel;

    /** Builds the content and opens at the stored width (clamped to 330..1320). */
    explicit WavelithAudioProcessorEditor (WavelithAudioProcessor& processor);
    ~WavelithAudioProcessorEditor() override;

    /** Scales the content to the window and stores the width. */
    void resized() override;

    Content& getContent() noexcept { return content; }

private:
    /** Scales the look and makes it the framework's default; true. */
    bool installLook();

    WavelithAudioProcessor& processor;
    bool lookInstalled = installLook(); // before the content, which is built in the look
    Content content;
    juce::ComponentBoundsConstrainer constrainer;

    // Unscaled, in the window: tooltips read at the same size whatever the window's.
    juce::TooltipWindow tooltipWindow { this, 700 };

    // The window's events that the X library read ahead of the framework's loop.
    XEventQueueDrain xEventQueueDrain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavelithAudioProcessorEditor)
};

} // namespace wavelith
