#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>

namespace wavelith
{
//==============================================================================
/**
    A bipolar meter of how many decibels the shaping adds or removes, per channel: 0 dB at the
    vertical centre, gains upwards, losses downwards, on a scale that may spread small values
    (the editor uses the square root).

    Three equal columns: channel 0's bar, the scale, channel 1's bar. Each bar keeps the highest
    and the lowest value seen since the last reset as hold marks; a click or a resize resets
    them. It reads the two values with plain atomic loads at every repaint (20 Hz); the audio
    thread writes them, and the meter repaints only when one changed.
*/
class GainVuMeter : public juce::Component,
                    private juce::Timer
{
public:
    /** @param values          the channel 0 and channel 1 values in dB; must outlive this
        @param rangeDb         the largest magnitude shown, in dB
        @param scaling         maps a magnitude in 0..1 to a distance from the centre in 0..1
        @param positiveColour  the colour at the centre of the bars (both halves)
        @param negativeColour  the colour at the ends
    */
    GainVuMeter (std::array<const std::atomic<float>*, 2> values,
                 float rangeDb,
                 std::function<float (float)> scaling,
                 juce::Colour positiveColour,
                 juce::Colour negativeColour);

    ~GainVuMeter() override;

    /** The signed distance of a value from the centre, as a fraction of the half height
        (-1..1); the value is clamped to the range first.
    */
    float getPosition (float valueDb) const;

    /** The lowest and highest clamped values seen by channel 0 or 1 since the last reset. */
    float getLowest (int channel) const noexcept { return lowest[(size_t) channel]; }
    float getHighest (int channel) const noexcept { return highest[(size_t) channel]; }

    /** Sets both hold marks of both channels back to 0 dB. */
    void resetHolds() noexcept;

    /** Repaints when a value moved since it was drawn. The meter's own timer calls this at 20 Hz
        until refreshOnlyWhenAsked().
    */
    void refresh();

    /** Stops the meter's own timer: its owner calls refresh() from a tick it already has, so the
        message thread wakes once for all the views of an editor.
    */
    void refreshOnlyWhenAsked();

    /** Fill behind everything (transparent by default). */
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour tickTextColour { 0xffd3d3d3 };
    juce::Colour tickLineColour { 0xff808080 };
    int fontHeight = 10;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void timerCallback() override;

    float rangeDb;
    std::function<float (float)> scaling;
    std::array<const std::atomic<float>*, 2> values;
    juce::Colour positiveColour;
    juce::Colour negativeColour;
    juce::ColourGradient upperGradient;
    juce::ColourGradient lowerGradient;
    std::array<float, 2> lowest {};
    std::array<float, 2> highest {};
    std::array<float, 2> drawn { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainVuMeter)
};

} // namespace wavelith
