#pragma once

#include "dsp/CurveHarmonics.h"
#include "parameters/KnotSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace wavelith
{
//==============================================================================
/**
    What a channel's curve does to a sine: its first 16 harmonics in dB relative to the
    fundamental as bars, with the THD (in % and dB), the DC offset and the output level.

    The curve view shows it over itself while its toggle is on. The curve comes from the knot
    set the curve view draws; the sine's level is the level the input peaks at (or -6 dBFS
    without input) until the level slider is moved, -36 to +12 dBFS. The analysis
    (CurveHarmonics::analyse) runs on the message thread only when the curve, the channel or
    the level changed.
*/
class HarmonicsView : public juce::Component
{
public:
    /** The level of the sine without input, in dBFS. */
    static constexpr double defaultLevelDb = -6.0;

    /** The range of the level slider, in dBFS. */
    static constexpr double minimumLevelDb = -36.0, maximumLevelDb = 12.0;

    /** The dB below the fundamental at which the bars start. */
    static constexpr double barRangeDb = 120.0;

    HarmonicsView();

    /** The curve to analyse, both channels, as the curve view evaluates it. */
    void setCurve (const KnotSet& knots, std::array<bool, 2> symmetric);

    /** The peak the input currently reaches on each channel (0 for none); followed as the
        sine's level while the user has not chosen one.
    */
    void setInputPeaks (std::array<float, 2> peaks);

    /** The channel analysed, 0 or 1. */
    void setChannel (int channel);
    int getChannel() const noexcept { return channel; }

    /** The sine's peak level in dBFS, as analysed. */
    double getLevelDb() const noexcept { return levelDb; }

    /** Sets the sine's level (clamped to the slider's range) and stops following the input. */
    void setLevelDb (double newLevelDb);

    /** The figures shown. */
    const CurveHarmonics& getHarmonics() const noexcept { return harmonics; }

    /** How often the curve was analysed (each change of the curve, the channel or the level). */
    int getNumAnalyses() const noexcept { return numAnalyses; }

    juce::Colour panelColour { 0xe0000000 };
    std::array<juce::Colour, 2> barColours { juce::Colour (0xff6f9cff), juce::Colour (0xffff7a66) };
    juce::Colour textColour { 0xffffffff };

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void analyse();
    void setLevel (double newLevelDb, bool chosenByUser);

    KnotSet knots;
    std::array<bool, 2> symmetric { false, false };
    int channel = 0;
    double levelDb = defaultLevelDb;
    bool levelChosen = false;
    CurveHarmonics harmonics;
    int numAnalyses = 0;

    juce::TextButton channelButtons[2];
    juce::Slider levelSlider;
    juce::Label levelLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonicsView)
};

} // namespace wavelith
