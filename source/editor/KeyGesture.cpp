#include "editor/KeyGesture.h"

#include <algorithm>

namespace wavelith
{
KeyGesture::~KeyGesture()
{
    end();
}

void KeyGesture::touch (juce::RangedAudioParameter& parameter)
{
    if (std::find (open.begin(), open.end(), &parameter) == open.end())
    {
        open.push_back (&parameter);
        parameter.beginChangeGesture();
    }

    startTimer (pauseMs);
}

void KeyGesture::end()
{
    stopTimer();

    // Cleared first: ending a gesture may reach code that asks whether a burst is open.
    const auto ending = std::move (open);
    open.clear();

    for (auto* parameter : ending)
        parameter->endChangeGesture();
}

void KeyGesture::timerCallback()
{
    end();
}

} // namespace wavelith
