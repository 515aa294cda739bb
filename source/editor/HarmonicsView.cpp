/*
 * Turns a signal path, a channel and a sine level into harmonic figures and paints them as bars
 * and lines of text. A change of any of the three passes through setPath(), setChannel() or
 * setLevel(), which return early when nothing changed and otherwise call analyse(), so paint()
 * just draws stored figures. The path is pulled from a callback on parameter changes, on hub ticks
 * and when the view becomes visible. The level follows the input peaks until the user picks one.
 */
#include "editor/HarmonicsView.h"

#include "JuceCompat.h"
#include "dsp/GainRamp.h"

#include <cmath>

namespace wavelith
{
namespace
{
juce::String oneDecimal (double value)
{
    return value <= CurveHarmonics::floorDb ? juce::String ("-inf") : juce::String (value, 1);
}
} // namespace

HarmonicsView::HarmonicsView()
{
    // JUCE does not draw what lies behind an opaque component, so paint() has to fill the whole
    // bounds, which it does with this colour first.
    setOpaque (panelColour.isOpaque());

    for (int c = 0; c < 2; ++c)
    {
        auto& button = channelButtons[c];
        button.setButtonText (c == 0 ? "1" : "2");
        button.setClickingTogglesState (true);
        // The radio group switches the other button off and keeps a lit one lit when it is clicked
        // again; setChannel() then returns early.
        button.setRadioGroupId (1);
        button.onClick = [this, c] { setChannel (c); };
        addAndMakeVisible (button);
    }

    channelButtons[0].setToggleState (true, juce::dontSendNotification);

    levelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    levelSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 70, 20);
    levelSlider.setRange (minimumLevelDb, maximumLevelDb, 0.5);
    levelSlider.setTextValueSuffix (" dB");
    levelSlider.setValue (levelDb, juce::dontSendNotification);
    // A notification from the slider counts as the user's choice. setLevel() therefore moves the
    // slider without notification, or following the input would end itself at its first step.
    levelSlider.onValueChange = [this] { setLevel (levelSlider.getValue(), true); };
    addAndMakeVisible (levelSlider);

    levelLabel.setText ("Sine in", juce::dontSendNotification);
    addAndMakeVisible (levelLabel);

    // Fills the figures from the default path, so there is something valid to paint before a path
    // source is set.
    analyse();
}

void HarmonicsView::readPathWith (std::function<CurveHarmonics::Path()> read, ParameterHub& hub)
{
    pathSource = std::move (read);

    // Any parameter may change the path; "Remove DC" is no parameter, and the tick finds it.
    juce::StringArray ids;

    for (auto* parameter : hub.getState().processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->getParameterID());

    // Shared by both subscriptions. Nothing is read while the view is hidden; visibilityChanged()
    // catches up when it is shown again.
    const auto whileShown = [this]
    {
        if (isVisible())
            readPath();
    };

    parameterChanges = hub.subscribe (ids, whileShown);
    ticks = hub.everyTick (whileShown);
    readPath();
}

void HarmonicsView::readPath()
{
    if (pathSource != nullptr)
        setPath (pathSource());
}

void HarmonicsView::setPath (const CurveHarmonics::Path& newPath)
{
    // This comparison keeps the reads at every tick cheap: an unchanged path costs no analysis and
    // no repaint.
    if (newPath == path)
        return;

    path = newPath;
    analyse();
}

void HarmonicsView::visibilityChanged()
{
    if (isVisible())
        readPath();
}

void HarmonicsView::setInputPeaks (std::array<float, 2> peaks)
{
    // levelChosen is never cleared, so once the user has set a level the input is ignored for the
    // life of the view.
    if (levelChosen)
        return;

    // The peak is the shaper's input, after the input gain: the sine's level is what came in
    // before it. The level moves in the slider's steps, so a steady input analyses once.
    readPath();
    // The path was read just above so that the gain divided out is current. A peak of 0.5 with an
    // input gain of 2 means 0.25 at the input, which is -12.04 dB and rounds to -12.0. Silence, or
    // a gain of 0 that makes the quotient infinite or NaN, gives the default level.
    const auto peak = (double) peaks[(size_t) channel] / path.inputGain[channel];
    const auto followed = peak > 0.0 && std::isfinite (peak) ? 0.5 * std::round (2.0 * 20.0 * std::log10 (peak)) : defaultLevelDb;
    setLevel (followed, false);
}

void HarmonicsView::setChannel (int newChannel)
{
    newChannel = newChannel != 0 ? 1 : 0;

    if (newChannel == channel)
        return;

    channel = newChannel;
    // Keeps the buttons right when the channel is set from code; the radio group clears the other
    // one.
    channelButtons[channel].setToggleState (true, juce::dontSendNotification);
    analyse();
}

void HarmonicsView::setLevelDb (double newLevelDb)
{
    setLevel (newLevelDb, true);
}

void HarmonicsView::setLevel (double newLevelDb, bool chosenByUser)
{
    levelChosen = levelChosen || chosenByUser;
    // Infinite and NaN levels are replaced before clamping, so levelDb stays finite and the
    // equality test below works; NaN would never compare equal and would analyse every time.
    newLevelDb = juce::jlimit (minimumLevelDb, maximumLevelDb, std::isfinite (newLevelDb) ? newLevelDb : defaultLevelDb);
    levelSlider.setValue (newLevelDb, juce::dontSendNotification);

    if (newLevelDb == levelDb)
        return;

    levelDb = newLevelDb;
    analyse();
}

void HarmonicsView::analyse()
{
    harmonics = CurveHarmonics::analyse (path, channel, decibelsToGain (levelDb));
    ++numAnalyses;
    repaint();
}

//==============================================================================
void HarmonicsView::resized()
{
    auto top = getLocalBounds().reduced (8).removeFromTop (24);
    channelButtons[0].setBounds (top.removeFromLeft (28));
    channelButtons[1].setBounds (top.removeFromLeft (28));
    top.removeFromLeft (8);
    levelLabel.setBounds (top.removeFromLeft (48));
    levelSlider.setBounds (top);
}

void HarmonicsView::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);

    auto area = getLocalBounds().reduced (8);
    // The 24 pixels of the control row laid out in resized() plus a gap of 8; the two must change
    // together.
    area.removeFromTop (32);
    auto caption = area.removeFromBottom (28);
    auto figures = area.removeFromBottom (40);
    auto labels = area.removeFromBottom (16);

    // Bars from -barRangeDb (nothing) to 0 dB (as loud as the fundamental, or the input's sine).
    g.setFont (wavelith::compat::makeFont (11.0f));
    const auto barWidth = (float) area.getWidth() / (float) CurveHarmonics::numHarmonics;

    for (int k = 1; k <= CurveHarmonics::numHarmonics; ++k)
    {
        // Clamping keeps the bar inside its area. A harmonic at -60 dB gets (-60 + 120) / 120,
        // half the height; one louder than the reference stops at the top.
        const auto db = juce::jlimit (-barRangeDb, 0.0, harmonics.harmonicDb (k));
        const auto height = (float) ((db + barRangeDb) / barRangeDb) * (float) area.getHeight();
        const auto x = (float) area.getX() + barWidth * (float) (k - 1);

        g.setColour (barColours[(size_t) channel]);
        g.fillRect (juce::Rectangle<float> (x + 2.0f, (float) area.getBottom() - height, barWidth - 4.0f, height));
        g.setColour (textColour);
        g.drawText (juce::String (k), juce::Rectangle<float> (x, (float) labels.getY(), barWidth, 16.0f), juce::Justification::centred, false);
    }

    g.setColour (textColour.withAlpha (0.25f));
    for (const auto db : { -20.0, -40.0, -60.0, -80.0, -100.0 })
    {
        // Uses the same mapping as the bars, so the lines match their heights: -20 dB lies at 100
        // / 120 of the height.
        const auto y = (float) area.getBottom() - (float) ((db + barRangeDb) / barRangeDb) * (float) area.getHeight();
        g.drawHorizontalLine ((int) y, (float) area.getX(), (float) area.getRight());
        g.drawText (juce::String ((int) db), juce::Rectangle<float> ((float) area.getRight() - 30.0f, y, 30.0f, 12.0f), juce::Justification::right, false);
    }

    const auto thd = harmonics.thd();
    // The change of reference is tested first, since it alters what the bars mean. Otherwise an
    // infinite THD has no number to print, and a finite one is a ratio: 0.0123 reads as 1.23 %.
    const auto thdText = harmonics.relativeToInput ? juce::String ("No fundamental: bars in dB re the input's sine")
                       : std::isinf (thd)           ? juce::String ("THD: no fundamental")
                                                    : "THD " + juce::String (100.0 * thd, 2) + " % (" + oneDecimal (harmonics.thdDb()) + " dB)";
    const auto dc = harmonics.dcDb();
    const auto dcText = dc <= CurveHarmonics::floorDb ? juce::String ("no DC") : "DC " + oneDecimal (dc) + " dBFS";

    g.setColour (textColour);
    g.setFont (wavelith::compat::makeFont (13.0f));
    g.drawText (thdText, figures.removeFromTop (20), juce::Justification::left, true);
    g.drawText (dcText + "   Out " + oneDecimal (harmonics.outputRmsDb()) + " dBFS RMS, peak "
                    + oneDecimal (CurveHarmonics::toDb (harmonics.outputPeak)) + " dBFS",
                figures, juce::Justification::left, true);

    g.setColour (textColour.withAlpha (0.6f));
    g.setFont (wavelith::compat::makeFont (11.0f));
    // Up to two lines, and a minimum scale of 1 so that the text is not squeezed horizontally.
    g.drawFittedText (definition, caption, juce::Justification::topLeft, 2, 1.0f);
}

} // namespace wavelith
