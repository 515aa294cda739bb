#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace wavelith
{
//==============================================================================
/**
    Makes a burst of key presses (or wheel notches) one change gesture of each parameter it
    touches, and so one step of the edit history, as a drag is.

    The first touch() begins a parameter's gesture; the gestures stay open while touches follow
    each other, and end after a pause of pauseMs, or when end() is called (the view calls it when
    the keys move on to another knot, on a click, when it loses the focus, before it is re-bound
    and when it is destroyed). Message thread only.
*/
class KeyGesture : private juce::Timer
{
public:
    /** The pause that ends a burst. */
    static constexpr int pauseMs = 1000;

    KeyGesture() = default;
    ~KeyGesture() override;

    /** Opens the parameter's gesture unless it is open, and restarts the pause. Call it before
        setting the parameter.
    */
    void touch (juce::RangedAudioParameter& parameter);

    /** Ends every open gesture. */
    void end();

    /** True while a burst is open. */
    bool isOpen() const noexcept { return ! open.empty(); }

private:
    void timerCallback() override;

    std::vector<juce::RangedAudioParameter*> open;

    JUCE_DECLARE_NON_COPYABLE (KeyGesture)
};

} // namespace wavelith
