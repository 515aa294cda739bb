#pragma once

#include <array>
#include <cstddef>

namespace wavelith
{
//==============================================================================
/**
    What the curve view shows of the shaper's input on one channel: the span of the last
    ~100 ms, which widens at once when the signal gets louder and falls back smoothly when it
    gets quieter, and which vanishes when the signal is silent or stops.

    Fed with the spans the audio thread handed over (InputSpan::take) at every repaint tick,
    with the time of the tick. Plain values, message thread.
*/
class InputSpanFollower
{
public:
    /** How long a span is held before the view falls back, in milliseconds. */
    static constexpr double holdMs = 100.0;

    /** The time constant of the fall back, in milliseconds. */
    static constexpr double releaseMs = 120.0;

    /** Spans whose both ends lie below this magnitude (-80 dBFS) are shown as nothing. */
    static constexpr float silence = 1.0e-4f;

    /** Takes in the span handed over since the last tick (ignored when empty, low > high) at
        time nowMs (any steadily rising clock in milliseconds).

        @returns true when what is shown changed
    */
    bool update (float low, float high, double nowMs) noexcept;

    /** Whether there is anything to show. */
    bool isVisible() const noexcept { return visible; }

    /** The shown span (0, 0 when nothing is shown). */
    float getLow() const noexcept { return shownLow; }
    float getHigh() const noexcept { return shownHigh; }

    /** The larger magnitude of the shown span's two ends: the peak. */
    float getPeak() const noexcept;

private:
    struct Taken
    {
        float low = 0.0f, high = 0.0f;
        double timeMs = -1.0e300;
    };

    std::array<Taken, 8> recent {}; // holdMs of ticks up to 70 Hz
    std::size_t next = 0;
    float shownLow = 0.0f, shownHigh = 0.0f;
    double lastMs = 0.0;
    bool visible = false, started = false;
};

} // namespace wavelith
