/*
 * Smooths a stream of low/high spans into one displayed span. Each update() stores the new span in
 * a ring, takes the widest span still within the hold time as the target, and moves each shown end
 * towards it independently.
 */
#include "editor/InputSpanFollower.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wavelith
{
bool InputSpanFollower::update (float low, float high, double nowMs) noexcept
{
    // The first call has no earlier tick, and a clock that steps back counts as no time passed, so
    // the release factor stays within 0..1.
    const auto elapsedMs = started ? std::max (0.0, nowMs - lastMs) : 0.0;
    started = true;
    lastMs = nowMs;

    if (low <= high && std::isfinite (low) && std::isfinite (high))
    {
        recent[next] = { low, high, nowMs };
        next = (next + 1) % recent.size();
    }

    // The target is the widest span of the last holdMs; with none, the view falls to nothing.
    auto targetLow = std::numeric_limits<float>::infinity(), targetHigh = -targetLow;

    for (const auto& taken : recent)
    {
        if (nowMs - taken.timeMs > holdMs)
            continue;

        targetLow = std::min (targetLow, taken.low);
        targetHigh = std::max (targetHigh, taken.high);
    }

    // The limits are still inverted infinities when no span was recent enough.
    if (! (targetLow <= targetHigh))
        targetLow = targetHigh = 0.0f;

    // Louder at once, quieter smoothly.
    const auto release = (float) std::exp (-elapsedMs / releaseMs);
    const auto follow = [release] (float shown, float target, bool widens)
    {
        // With releaseMs at 120, a tick after 50 ms keeps exp (-50 / 120), about 66 %, of the
        // distance to the target.
        return widens ? target : target + (shown - target) * release;
    };

    const auto oldLow = shownLow, oldHigh = shownHigh;
    const auto wasVisible = visible;

    // A view that was hidden takes the target at once instead of gliding from 0.
    shownLow = follow (shownLow, targetLow, ! wasVisible || targetLow < shownLow);
    shownHigh = follow (shownHigh, targetHigh, ! wasVisible || targetHigh > shownHigh);
    visible = std::max (-shownLow, shownHigh) >= silence;

    // Ends the exponential fall, which would otherwise only creep towards 0 and keep reporting
    // changes.
    if (! visible)
        shownLow = shownHigh = 0.0f;

    return visible != wasVisible || (visible && (shownLow != oldLow || shownHigh != oldHigh));
}

float InputSpanFollower::getPeak() const noexcept
{
    return std::max (std::abs (shownLow), std::abs (shownHigh));
}

} // namespace wavelith
