#pragma once

#include "dsp/CurveHarmonics.h"
#include "editor/ParameterHub.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace wavelith
{
//==============================================================================
/**
    What the plug-in does to a sine on one channel: the first 16 harmonics of its output in dB
    relative to the output's fundamental as bars (relative to the input's sine when the output
    has no fundamental, and it says so), with the THD (in % and dB), the DC offset and the output
    level.

    What it measures is the whole path at 1x, as the view states: the input gain, the curve, the
    output gain, the wet blend with the dry signal and "Remove DC" in its settled state
    (CurveHarmonics::analyse of the processor's readAnalysedPath, the figures wavelith-render
    --analyse prints). The curve view shows it over itself while its toggle is on. The sine's
    level, at the plug-in's input, is the level the input peaks at (or -6 dBFS without input)
    until the level slider is moved, -36 to +12 dBFS. While shown it reads the path at every tick
    of the editor's hub; the analysis runs on the message thread only when the path, the channel
    or the level changed.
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

    /** Where the path comes from: `read` is called, while the view is shown, after every
        parameter change and at every tick of `hub` (which catches "Remove DC"), and when it is
        shown; the hub must outlive this view.
    */
    void readPathWith (std::function<CurveHarmonics::Path()> read, ParameterHub& hub);

    /** The path to analyse, both channels. */
    void setPath (const CurveHarmonics::Path& newPath);

    /** The peak the shaper's input currently reaches on each channel, after the input gain (0 for
        none); the level at the plug-in's input it means is followed as the sine's level while
        the user has not chosen one.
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

    /** What the figures are of, as shown under them. */
    static constexpr const char* definition = "A sine at the input through the whole path at 1x: input gain, curve, "
                                              "output gain, wet blend with the dry signal, Remove DC settled";

    /** Opaque: nothing of the curve view shows between the bars. */
    juce::Colour panelColour { 0xff0c0c0c };
    std::array<juce::Colour, 2> barColours { juce::Colour (0xff6f9cff), juce::Colour (0xffff7a66) };
    juce::Colour textColour { 0xffffffff };

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void analyse();
    void readPath();
    void setLevel (double newLevelDb, bool chosenByUser);

    std::function<CurveHarmonics::Path()> pathSource;
    ParameterHub::Subscription parameterChanges, ticks;
    CurveHarmonics::Path path;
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
