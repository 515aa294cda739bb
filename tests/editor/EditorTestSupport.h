#pragma once

// Helpers for driving editor components in tests: synthetic mouse events, snapshots, pixels.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wavelith::test
{
/** A mouse event on `component` at `position`, as the framework would deliver it. */
inline juce::MouseEvent mouseEvent (juce::Component& component,
                                    juce::Point<float> position,
                                    juce::Point<float> downPosition,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                    int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, numberOfClicks,
                             position != downPosition);
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    return mouseEvent (component, position, position, modifiers);
}

/** Presses at `from`, drags to `to` and releases there. */
inline void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                  juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    component.mouseDown (mouseEvent (component, from, from, modifiers));
    component.mouseDrag (mouseEvent (component, to, from, modifiers));
    component.mouseUp (mouseEvent (component, to, from, modifiers));
}

/** A component in a window of its own on the display, driven through the window's peer as the
    operating system drives it: mouse events are hit-tested, move the keyboard focus and reach
    whichever component is under them; key presses go to the focused component and its parents.
*/
class OnScreen
{
public:
    explicit OnScreen (juce::Component& componentToShow) : component (componentToShow)
    {
        component.setTopLeftPosition (40, 40);
        component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        component.setVisible (true);
        component.toFront (true);
    }

    ~OnScreen() { component.removeFromDesktop(); }

    /** Presses at `from` in `target`'s coordinates, moves to `to` in `steps` steps and releases;
        `betweenMoves` runs after every move. `keys` are held all the while (Shift, say).
    */
    void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 8,
               std::function<void()> betweenMoves = {}, juce::ModifierKeys keys = {})
    {
        const auto buttons = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        heldKeys = keys;
        const auto start = component.getLocalPoint (&target, from), end = component.getLocalPoint (&target, to);
        time += 1000; // never a double click with the gesture before
        send (start, {});
        send (start, buttons);

        for (int i = 1; i <= steps; ++i)
        {
            send (start + (end - start) * ((float) i / (float) steps), buttons);

            if (betweenMoves != nullptr)
                betweenMoves();
        }

        send (end, keys);
        heldKeys = {};
    }

    /** One notch of the wheel over the point `at` of `target` (up for a positive `notches`), with
        `keys` held; a smooth wheel reports `notches` as a fraction of a notch.
    */
    void wheel (juce::Component& target, juce::Point<float> at, float notches, juce::ModifierKeys keys = {}, bool smooth = false)
    {
        const auto position = component.getLocalPoint (&target, at);
        heldKeys = keys;
        send (position, keys);

        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = notches * 50.0f / 256.0f; // what X11 reports per notch
        details.isReversed = false;
        details.isSmooth = smooth;
        details.isInertial = false;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, time += 20, details);
        heldKeys = {};
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Clicks at the centre of `target`. */
    void click (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        drag (target, centre, centre, 0);
    }

    /** Presses a key, as the keyboard would. */
    bool press (const juce::KeyPress& key) { return peer().handleKeyPress (key); }

    juce::ComponentPeer& peer() { return *component.getPeer(); }

private:
    void send (juce::Point<float> position, juce::ModifierKeys buttons)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (heldKeys.getRawFlags() | buttons.getRawFlags());
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                 position, buttons,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 time += 20);
    }

    juce::Component& component;
    juce::ModifierKeys heldKeys;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** The component drawn at its own size, as the framework paints it. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** The file that keeps a test's picture for people to look at, under the build folder. */
inline juce::File artefactFile (const juce::String& name)
{
    const juce::File folder (WAVELITH_TEST_ARTEFACTS);
    folder.createDirectory();
    return folder.getChildFile (name);
}

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

/** How many pixels of the image pass the test. */
template <typename Predicate>
int countPixels (const juce::Image& image, Predicate&& predicate)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += predicate (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

/** The brightest blue on the circle of a knot (diameter 10) centred at `knot`, in a small window
    left of it that neither the curve nor the handles cross: how visibly the knot is drawn.
*/
inline int knotRingBlue (const juce::Image& image, juce::Point<int> knot)
{
    auto best = 0;

    for (int dx = -6; dx <= -4; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            best = juce::jmax (best, (int) image.getPixelAt (knot.x + dx, knot.y + dy).getBlue());

    return best;
}

/** True when the two colours differ by at most `tolerance` in each of red, green and blue. */
inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}
} // namespace wavelith::test
