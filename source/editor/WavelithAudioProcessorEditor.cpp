#include "editor/WavelithAudioProcessorEditor.h"

#include "BinaryData.h"
#include "JuceCompat.h"
#include "presets/PresetApplication.h"
#include "processor/StateProperties.h"
#include "processor/WavelithAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wavelith
{
namespace
{
const juce::Identifier editorWidthProperty { "editorWidth" };

// The looks of the plug-in's open editors, oldest first (message thread): the newest one is
// the framework's default, and when its editor closes the one before takes over.
std::vector<SimpleLookAndFeel*>& openEditorLooks()
{
    static std::vector<SimpleLookAndFeel*> looks;
    return looks;
}

juce::String idOf (const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr ? parameter->paramID : juce::String();
}

juce::String idOf (const WrappedBoolParameter& parameter)
{
    return idOf (parameter.getParameter());
}

template <typename P>
LinkableControl<AttachedSlider> makeLinkedSliders (ParameterHub& hub, const juce::String& name, const LinkableParameter<P>& pair)
{
    return { hub.getState(), name, idOf (pair.isLinked), idOf (pair.channels[0]), idOf (pair.channels[1]), true, &hub };
}

// Grid items for the panels at the right: fixed sizes, centred in their cells.
juce::GridItem centred (juce::GridItem item)
{
    return item.withAlignSelf (juce::GridItem::AlignSelf::center).withJustifySelf (juce::GridItem::JustifySelf::center);
}
} // namespace

//==============================================================================
WavelithAudioProcessorEditor::Content::Content (WavelithAudioProcessor& processorToUse, const SimpleLookAndFeel& look)
    : processor (processorToUse),
      parameterHub (*processor.parameters.valueTreeState),
      knotSelection (SplineParameters::numKnots, 7),
      presetManager (processor),
      splineEditor (*processor.parameters.spline, parameterHub, &processor.parameters.symmetry, knotSelection),
      knotEditor (*processor.parameters.spline, parameterHub, idOf (processor.parameters.midSide), knotSelection),
      gainMeter ({ &processor.gainMeterDb[0], &processor.gainMeterDb[1] }, 36.0f,
                 [] (float magnitude) { return std::sqrt (magnitude); },
                 juce::Colour (0xff008000), juce::Colour (0xffff0000)),
      midSideButton (*this, *processor.parameters.valueTreeState, idOf (processor.parameters.midSide)),
      smoothingSlider (*this, *processor.parameters.valueTreeState, idOf (processor.parameters.smoothingTime)),
      smoothingLabel ({}, "Smoothing Time"),
      oversamplingBox (*this, *processor.parameters.valueTreeState, idOf (processor.parameters.oversampling.order),
                       processor.parameters.oversampling.order->choices),
      linearPhaseButton (*this, *processor.parameters.valueTreeState, idOf (processor.parameters.oversampling.linearPhase)),
      oversamplingLabel ({}, "Oversampling"),
      inputGainControl (makeLinkedSliders (parameterHub, "Input Gain", processor.parameters.inputGain)),
      outputGainControl (makeLinkedSliders (parameterHub, "Output Gain", processor.parameters.outputGain)),
      wetControl (makeLinkedSliders (parameterHub, "Wet", processor.parameters.wet)),
      symmetryControl (*processor.parameters.valueTreeState, "Symmetry",
                       idOf (processor.parameters.symmetry.isLinked),
                       idOf (processor.parameters.symmetry.channels[0]),
                       idOf (processor.parameters.symmetry.channels[1]),
                       true, &parameterHub),
      channelLabels (*processor.parameters.valueTreeState, idOf (processor.parameters.midSide), true, &parameterHub),
      undoRedoButtons (processor.editHistory),
      abSwitch (processor.abComparison),
      presetStrip (presetManager),
      removeDcButton (*processor.parameters.valueTreeState, wavelith::stateProperties::removeDc, "Remove DC",
                      &processor.editHistory),
      background (juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize))
{
    for (auto* child : std::initializer_list<juce::Component*> { &splineEditor, &knotEditor, &oversamplingLabel,
                                                                  &smoothingLabel, &symmetryControl, &wetControl,
                                                                  &gainMeter, &urlField, &channelLabels,
                                                                  &inputGainControl, &outputGainControl,
                                                                  &undoRedoButtons, &abSwitch, &presetStrip, &removeDcButton })
        addAndMakeVisible (child);

    splineEditor.showInputOf (&processor.inputSpan);
    splineEditor.getHarmonicsView().readPathWith ([&p = processor] { return p.readAnalysedPath(); }, parameterHub);

    gainMeter.refreshOnlyWhenAsked();
    meterTicks = parameterHub.everyTick ([this] { gainMeter.refresh(); });
    presetChanges = parameterHub.subscribe (presetManager.getParameterIDs(), [this] { presetManager.settingsChanged(); });

    oversamplingLabel.setJustificationType (juce::Justification::centred);
    smoothingLabel.setJustificationType (juce::Justification::centred);

    midSideButton.getControl().setButtonText ("Mid Side");
    linearPhaseButton.getControl().setButtonText ("Linear Phase");

    midSideButton.getControl().tooltip.describe ("On: the curve shapes mid and side instead of left and right.");
    smoothingSlider.getControl().tooltip.describe ("How long the gains, the wet amount and the knots take to glide to a new value.");
    oversamplingBox.getControl().tooltip.describe ("How many times the host's rate the curve runs at: more keeps its harmonics "
                                                   "from folding back, and costs more CPU.");
    linearPhaseButton.getControl().tooltip.describe ("On: linear-phase filters, with a delay the host compensates. "
                                                     "Off: minimum-phase filters, without delay.");
    inputGainControl.describe ("The level into the curve: more drives it harder.");
    outputGainControl.describe ("The level after the curve.");
    wetControl.describe ("How much of the shaped signal is mixed with the dry one.");
    symmetryControl.describe ("On: the curve for negative inputs mirrors the one for positive inputs.");
    removeDcButton.setTooltip ("Takes the offset out of the shaped signal (a 2.5 Hz high-pass).");

    // Settings that no preset name was saved for (a fresh instance's Init) are named before
    // their A/B set is put away: they come back as that preset, with its mark, however they
    // were changed meanwhile.
    abSwitch.onBeforeChange = [this]
    {
        if (getCurrentPresetName (processor).isEmpty() && presetManager.getCurrentPreset().has_value())
            setCurrentPresetName (processor, presetManager.getName());
    };

    gainMeter.backgroundColour = panelColour;

    // The outline is the look's text colour at half brightness: grey for the default white.
    const auto text = look.textColour;
    lineColour = juce::Colour ((juce::uint8) (int) (text.getRed() * 0.5f),
                               (juce::uint8) (int) (text.getGreen() * 0.5f),
                               (juce::uint8) (int) (text.getBlue() * 0.5f),
                               text.getAlpha());

    PanelStyle style;
    style.backgroundColour = panelColour;
    style.lineColour = lineColour;
    style.drawRowLines = true;
    style.inset = 8.0f;

    knotEditor.setPanelStyle (style);
    channelLabels.setPanelStyle (style);
    symmetryControl.setPanelStyle (style);
    wetControl.setPanelStyle (style);
    inputGainControl.setPanelStyle (style);
    outputGainControl.setPanelStyle (style);
    undoRedoButtons.setColours (panelColour, lineColour);
    abSwitch.setColours (panelColour, look.rotaryOutlineColour, lineColour);
    presetStrip.setPanelStyle (style);

    for (int channel = 0; channel < 2; ++channel)
    {
        inputGainControl.getControl (channel).getControl().setTextValueSuffix ("dB");
        outputGainControl.getControl (channel).getControl().setTextValueSuffix ("dB");
    }

    smoothingSlider.getControl().setTextValueSuffix ("ms");

    urlField.setFont (wavelith::compat::makeFont (11.2f, juce::Font::bold));
    urlField.setReadOnly (true);
    urlField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::white);
    urlField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    urlField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    urlField.setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    urlField.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    urlField.setColour (juce::TextEditor::highlightColourId, juce::Colours::black);
    urlField.setText (WAVELITH_COMPANY_WEBSITE, false);
    urlField.setJustification (juce::Justification::left);

    // A click on anything that takes no keys of its own (the background, a label, the meter)
    // takes the focus here, away from the control that had it, and the undo keys still work.
    setWantsKeyboardFocus (true);

    setSize (designWidth, designHeight);
}

void WavelithAudioProcessorEditor::Content::resized()
{
    splineEditor.setBounds (9, 9, 482, 482);
    knotEditor.setBounds (8, 500, 488, 128);

    // The bottom row starts 8 pixels below the knot panel; its panels overlap by one pixel so
    // that neighbouring outlines coincide.
    channelLabels.setBounds (8, 636, 40, 128);
    symmetryControl.setBounds (47, 636, 112, 128);
    inputGainControl.setBounds (158, 636, 112, 128);
    outputGainControl.setBounds (269, 636, 112, 128);
    wetControl.setBounds (380, 636, 112, 128);

    midSideButton.getControl().setBounds (532, 500, 80, 32);
    gainMeter.setBounds (539, 8, 71, 484);
    urlField.setBounds (8, (int) (designHeight - 14.4), 128, 12);

    // Right of the meter, where the layout leaves a free strip.
    undoRedoButtons.setBounds (616, 8, 38, 60);
    abSwitch.setBounds (616, 84, 38, 126);

    // The bottom strip's free room on either side of the name banner, clear of the corner grip
    // (18 window pixels, 36 design pixels in the smallest window).
    removeDcButton.setBounds (146, 772, 108, 28);
    presetStrip.setBounds (404, 772, 216, 28);

    using Track = juce::Grid::TrackInfo;
    using Px = juce::Grid::Px;

    juce::Grid smoothing;
    smoothing.templateColumns = { Track (juce::Grid::Fr (1)) };
    smoothing.templateRows = { Track (Px (32)), Track (Px (32)) };
    smoothing.items = {
        juce::GridItem (smoothingLabel).withAlignSelf (juce::GridItem::AlignSelf::start).withJustifySelf (juce::GridItem::JustifySelf::center),
        juce::GridItem (smoothingSlider.getControl()).withWidth (108.0f).withAlignSelf (juce::GridItem::AlignSelf::start).withJustifySelf (juce::GridItem::JustifySelf::center)
    };
    smoothing.performLayout ({ 500, 564, 151, 64 });

    juce::Grid oversampling;
    oversampling.templateColumns = { Track (juce::Grid::Fr (1)) };
    oversampling.templateRows = { Track (Px (32)), Track (Px (32)), Track (Px (32)) };
    oversampling.items = {
        juce::GridItem (oversamplingLabel),
        centred (juce::GridItem (oversamplingBox.getControl()).withWidth (70.0f).withHeight (24.0f)),
        centred (juce::GridItem (linearPhaseButton.getControl()).withWidth (120.0f))
    };
    oversampling.performLayout ({ 500, 668, 151, 96 });

    // From 9 pixels above the curve view's bottom edge to 8 below the knot panel: the mouse
    // there shows the knots.
    splineEditor.setKnotPanelArea ({ 8, 482, 488, 145 });
}

void WavelithAudioProcessorEditor::Content::paint (juce::Graphics& g)
{
    if (background.isValid())
    {
        // Stretching the picture costs more than everything else on a repaint together, and the
        // panels' timers repaint 60 times a second: keep it stretched to the size it has on
        // screen, and only blit it.
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
        const auto height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

        if (scaledBackground.getWidth() != width || scaledBackground.getHeight() != height)
        {
            scaledBackground = juce::Image (juce::Image::RGB, width, height, false);
            juce::Graphics cache (scaledBackground);
            cache.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            cache.drawImage (background, scaledBackground.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        }

        g.drawImageTransformed (scaledBackground, juce::AffineTransform::scale ((float) getWidth() / (float) width,
                                                                                (float) getHeight() / (float) height));
    }

    for (const auto panel : { juce::Rectangle<int> (500, 500, 151, 32),
                              juce::Rectangle<int> (500, 564, 151, 64),
                              juce::Rectangle<int> (500, 668, 151, 96) })
    {
        g.setColour (panelColour);
        g.fillRect (panel);
        g.setColour (lineColour);
        g.drawRect (panel.toFloat(), 1.0f);
    }

    g.setColour (lineColour);
    g.drawRect (splineEditor.getBounds().expanded (1).toFloat(), 1.0f);
}

//==============================================================================
WavelithAudioProcessorEditor::WavelithAudioProcessorEditor (WavelithAudioProcessor& processorToUse)
    : AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      content (processorToUse, lookAndFeel)
{
    // The editor carries its own look, so it keeps it whichever editor's look is the
    // framework's default.
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (content);
    setResizable (true, true);

    // The undo and redo keys reach the editor from whichever of its controls has the focus (the
    // content takes it where a click lands on none). The editor itself takes none: when the
    // window system says the window became active, which can come after the click that made it
    // so, the framework gives the focus to the window's component unless a child has it.
    addKeyListener (&content.undoRedoButtons);

    constrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    constrainer.setSizeLimits (designWidth / 2, designHeight / 2, designWidth * 2, designHeight * 2);
    setConstrainer (&constrainer);

    // The stored width comes from a saved state, that is from outside: it is clamped before it
    // is converted, and a value that is no number at all counts as absent.
    const auto stored = (double) processor.parameters.valueTreeState->state.getProperty (editorWidthProperty, defaultWidth);
    const auto width = std::isfinite (stored) ? (int) juce::jlimit ((double) designWidth / 2, (double) designWidth * 2, stored)
                                              : defaultWidth;
    const auto height = (int) ((double) width * (double) designHeight / (double) designWidth);
    setSize (width, height);
}

WavelithAudioProcessorEditor::~WavelithAudioProcessorEditor()
{
    // A control closed in the middle of a drag never ends its gesture.
    processor.editHistory.endOpenGestures();
    removeKeyListener (&content.undoRedoButtons);
    setLookAndFeel (nullptr);

    // The framework keeps the default only as a weak reference: hand it on rather than leave
    // it dangling. (The content still uses the look until it is destroyed, after this.)
    auto& looks = openEditorLooks();
    looks.erase (std::remove (looks.begin(), looks.end(), &lookAndFeel), looks.end());
    auto& desktop = juce::Desktop::getInstance();

    if (&desktop.getDefaultLookAndFeel() == &lookAndFeel)
        desktop.setDefaultLookAndFeel (looks.empty() ? nullptr : looks.back());
}

bool WavelithAudioProcessorEditor::installLook()
{
    // The look is designed at 125 % of the size the editor shows it at.
    lookAndFeel.fontSize *= 0.8f;
    lookAndFeel.textBoxFontSize *= 0.8f;
    lookAndFeel.rotaryInset *= 0.8f;

    openEditorLooks().push_back (&lookAndFeel);
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
    return true;
}

void WavelithAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (width < 1 || height < 1)
        return;

    content.setTransform (juce::AffineTransform::scale ((float) width / (float) designWidth));
    content.setSize (designWidth, designHeight);

    processor.parameters.valueTreeState->state.setProperty (editorWidthProperty, width, nullptr);
}

} // namespace wavelith
