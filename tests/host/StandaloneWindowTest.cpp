// The Standalone app opens the editor in a real window: started as a user starts it, on an X
// display of the test's own (so that no other test's window can cover it or catch its mouse
// events), photographed from the X server and driven with the real pointer.

#include "editor/EditorTestSupport.h"
#include "support/ChildOutput.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace
{
using wavelith::test::countPixels;

juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    auto output = wavelith::test::readWholeOutput (process, 10000);
    return output;
}

//==============================================================================
// A virtual X display with a window manager, for this test alone; stopped with the test.
struct PrivateDisplay
{
    PrivateDisplay()
    {
        // Xvfb picks a free display number itself and writes it once it accepts clients; with
        // -terminate it exits, cleaning up after itself, when its last client has gone.
        if (! server.start ({ "Xvfb", "-displayfd", "1", "-terminate", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" },
                            juce::ChildProcess::wantStdOut))
            return;

        juce::String number;
        char c = 0;

        while (server.readProcessOutput (&c, 1) == 1 && c != '\n')
            number << c;

        if (number.trim().containsOnly ("0123456789") && number.trim().isNotEmpty())
            name = ":" + number.trim();

        if (name.isNotEmpty())
        {
            // A window mapped before the window manager has announced itself is never managed:
            // it gets no frame, no focus and no stacking, which a loaded machine made likely.
            // The holder is a client from before the window manager's start to after its
            // announcement, so that the server (with -terminate) never sees its last client go
            // while it is asked whether the window manager is up.
            // It prints the root window's properties once it is connected: wait for that.
            juce::ChildProcess holder;
            char firstByte = 0;
            holder.start (withDisplay ({ "timeout", "60", "xprop", "-root", "-spy" }), juce::ChildProcess::wantStdOut);
            holder.readProcessOutput (&firstByte, 1);
            windowManager.start (withDisplay ({ "openbox" }), 0);

            for (int attempt = 0; attempt < 300 && ! x ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id"); ++attempt)
                juce::Thread::sleep (100);

            holder.kill();
        }
    }

    ~PrivateDisplay()
    {
        if (windowManager.isRunning())
            windowManager.kill();

        if (! server.waitForProcessToFinish (5000))
            server.kill();
    }

    /** The command, run with DISPLAY set to this display. */
    juce::StringArray withDisplay (juce::StringArray command) const
    {
        command.insert (0, "DISPLAY=" + name);
        command.insert (0, "env");
        return command;
    }

    juce::String x (const juce::StringArray& command) const { return run (withDisplay (command)); }

    juce::ChildProcess server, windowManager;
    juce::String name;
};

// The X window ID of the top-level client window with this title, or empty.
juce::String findWindow (const PrivateDisplay& display, const juce::String& title)
{
    const auto tree = display.x ({ "xwininfo", "-root", "-tree" });

    for (const auto& line : juce::StringArray::fromLines (tree))
        if (line.contains ("\"" + title + "\": (\""))
            return line.trim().upToFirstOccurrenceOf (" ", false, false);

    return {};
}

// The app, with a home folder of its own (so no stored settings or window size of a
// previous run apply), stopped when the test ends whatever happens.
struct RunningApp
{
    explicit RunningApp (const PrivateDisplay& display)
    {
        home.createDirectory();
        started = process.start (display.withDisplay ({ "HOME=" + home.getFullPathName(), WAVELITH_STANDALONE_APP }), 0);
    }

    ~RunningApp()
    {
        if (process.isRunning())
            process.kill();

        home.deleteRecursively();
    }

    juce::File home = juce::File::createTempFile ("standalone-home");
    juce::ChildProcess process;
    bool started = false;
};

// The window's top-left corner on the screen, asked again while xwininfo does not tell it.
std::optional<juce::Point<int>> windowOrigin (const PrivateDisplay& display, const juce::String& window)
{
    for (int attempt = 0; attempt < 10; ++attempt, juce::Thread::sleep (300))
    {
        const auto info = display.x ({ "xwininfo", "-id", window });
        const auto field = [&] (const char* name)
        { return info.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false).trim(); };
        const auto x = field ("Absolute upper-left X:"), y = field ("Absolute upper-left Y:");

        if (x.containsOnly ("-0123456789") && x.isNotEmpty() && y.containsOnly ("-0123456789") && y.isNotEmpty())
            return juce::Point<int> { x.getIntValue(), y.getIntValue() };
    }

    return {};
}

// A picture of the window. On a loaded machine the grab can fail (or hang) while the window
// manager is still busy with the window, so it is tried again a few times, with the window
// looked up anew by its title.
juce::Image screenshot (const PrivateDisplay& display, const juce::String& window, const juce::String& name)
{
    const auto picture = juce::File (WAVELITH_TEST_ARTEFACTS).getChildFile (name);
    picture.getParentDirectory().createDirectory();
    auto target = window;

    for (int attempt = 0; attempt < 10; ++attempt)
    {
        picture.deleteFile();
        // import has been seen to wait for ever on a window that is going away. A picture it was
        // stopped in the middle of writing never takes the name: the framework's PNG reader
        // crashes on a torn file.
        display.x ({ "sh", "-c", R"(timeout 10 import -window "$0" "$1.part.png" && mv "$1.part.png" "$1" || rm -f "$1.part.png")", target,
                     picture.getFullPathName() });

        if (auto image = juce::ImageFileFormat::loadFrom (picture); image.isValid())
            return image;

        juce::Thread::sleep (300);

        if (const auto found = findWindow (display, "Wavelith 1.2"); found.isNotEmpty())
            target = found;
    }

    return {};
}

// Pictures of the window until one shows what `shows` looks for, or 20 s have passed: the app
// repaints when its message loop gets to it, and a loaded machine may take seconds. Returns the
// last picture either way, for the test's own checks to judge.
juce::Image screenshotShowing (const PrivateDisplay& display, const juce::String& window, const juce::String& name,
                               const std::function<bool (const juce::Image&)>& shows)
{
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    auto image = screenshot (display, window, name);

    while (! (image.isValid() && shows (image)) && juce::Time::getMillisecondCounter() < end)
    {
        juce::Thread::sleep (200);
        image = screenshot (display, window, name);
    }

    return image;
}

bool isPureBlack (juce::Colour c) { return c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0; }
bool isCurveBlue (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 90 && c.getGreen() < 60; }

// The app's window once it is on the screen, or empty. The framework makes the app's window twice
// on the way up, and the first, never mapped, already carries the title: an ID taken from it goes
// stale (the drag then went to where the window would be at the screen's corner), and a loaded
// machine made that likely.
juce::String waitForWindow (const PrivateDisplay& display, RunningApp& app)
{
    for (int attempt = 0; attempt < 300 && app.process.isRunning(); ++attempt, juce::Thread::sleep (100))
        if (const auto window = findWindow (display, "Wavelith 1.2");
            window.isNotEmpty() && display.x ({ "xwininfo", "-id", window }).contains ("IsViewable"))
            return window;

    return {};
}

// Waits until the window manager has given the window the keyboard focus (a click asks for it;
// the window manager grants it when it gets to it).
void waitForFocus (const PrivateDisplay& display, const juce::String& window)
{
    const auto id = window.getHexValue64();

    for (int attempt = 0; attempt < 100 && display.x ({ "xdotool", "getactivewindow" }).trim().getLargeIntValue() != id; ++attempt)
        juce::Thread::sleep (100);
}

// Presses the real mouse at a point of the screen, drags it up and releases it.
void dragUp (const PrivateDisplay& display, juce::Point<int> screen, int distance)
{
    display.x ({ "xdotool", "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) });
    juce::Thread::sleep (200);
    display.x ({ "xdotool", "mousedown", "1" });
    juce::Thread::sleep (100);

    for (int step = 1; step <= 6; ++step)
    {
        display.x ({ "xdotool", "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y - distance * step / 6) });
        juce::Thread::sleep (50);
    }

    display.x ({ "xdotool", "mouseup", "1" });
}

// Types keys on the real keyboard, into the window that has the focus.
void pressKeys (const PrivateDisplay& display, const juce::String& keys)
{
    display.x ({ "xdotool", "key", "--clearmodifiers", keys });
}

// The longest run of indices in 0..size-1 for which the predicate holds, allowing gaps of a
// few indices (the grid lines), as (start, end).
std::pair<int, int> longestRun (int size, std::function<bool (int)> predicate)
{
    constexpr int maxGap = 3;
    std::pair<int, int> best { 0, 0 };
    int start = -1, last = -1;

    for (int i = 0; i <= size; ++i)
    {
        const auto holds = i < size && predicate (i);

        if (start >= 0 && (i == size || (! holds && i - last > maxGap) || (holds && i - last > maxGap + 1)))
        {
            if (last + 1 - start > best.second - best.first)
                best = { start, last + 1 };

            start = -1;
        }

        if (holds)
        {
            start = start < 0 ? i : start;
            last = i;
        }
    }

    return best;
}

// The curve view: the block of rows and then of columns that are mostly its pure black ground
// (the meter's black bars are narrower and stand apart).
juce::Rectangle<int> findCurveView (const juce::Image& image)
{
    const auto blackInRow = [&] (int y, int from, int to)
    {
        int n = 0;
        for (int x = from; x < to; ++x)
            n += isPureBlack (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };

    const auto rows = longestRun (image.getHeight(), [&] (int y) { return blackInRow (y, 0, image.getWidth()) > 250; });
    const auto columns = longestRun (image.getWidth(), [&] (int x)
    {
        int n = 0;
        for (int y = rows.first; y < rows.second; ++y)
            n += isPureBlack (image.getPixelAt (x, y)) ? 1 : 0;
        return n > (rows.second - rows.first) / 2;
    });

    return { columns.first, rows.first, columns.second - columns.first, rows.second - rows.first };
}

// The rows of a column where the curve's blue is.
std::vector<int> blueRows (const juce::Image& image, int column)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (isCurveBlue (image.getPixelAt (column, y)) || isCurveBlue (image.getPixelAt (column + 1, y)))
            rows.push_back (y);
    return rows;
}

bool anyNear (const std::vector<int>& rows, int y, int tolerance)
{
    return std::any_of (rows.begin(), rows.end(), [=] (int r) { return std::abs (r - y) <= tolerance; });
}

// A picture of the window once its curve passes through `point` (and, when `leaves` is given,
// no longer through that), for screenshotShowing.
std::function<bool (const juce::Image&)> curveThrough (juce::Point<int> point, std::optional<juce::Point<int>> leaves = {})
{
    return [=] (const juce::Image& image)
    {
        const auto rows = blueRows (image, point.x);
        return anyNear (rows, point.y, 3) && ! (leaves.has_value() && anyNear (rows, leaves->y, 3));
    };
}

// The app started on a display of its own, with its window open.
class StandaloneWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (display.name.isEmpty())
            GTEST_SKIP() << "no virtual X server (Xvfb, see scripts/install-deps.sh)";

        app = std::make_unique<RunningApp> (display);
        ASSERT_TRUE (app->started);
        window = waitForWindow (display, *app);
        ASSERT_TRUE (window.isNotEmpty()) << "no window appeared";

        // Until the window has its final size and the editor has painted into it, a knot found
        // in a picture may not be where the mouse will press. (Each test its own file: they run
        // side by side.)
        screenshotShowing (display, window, juce::String (testing::UnitTest::GetInstance()->current_test_info()->name()) + "-first-paint.png",
                           [] (const juce::Image& image)
                           {
                               const auto view = findCurveView (image);
                               return std::abs (view.getWidth() - 361) <= 3 && std::abs (view.getHeight() - 361) <= 3
                                      && anyNear (blueRows (image, view.getCentreX()), view.getCentreY(), 3);
                           });
    }

    PrivateDisplay display;
    std::unique_ptr<RunningApp> app;
    juce::String window;
};

TEST_F (StandaloneWindowTest, TheAppShowsTheEditorInAWindow)
{

    const auto image = screenshot (display, window, "standalone-window.png");
    ASSERT_TRUE (image.isValid()) << "no screenshot";

    // The editor opens 495 x 606 inside the app's window, which adds its own bars.
    EXPECT_GE (image.getWidth(), 495);
    EXPECT_GE (image.getHeight(), 606);
    EXPECT_LT (image.getWidth(), 700);

    const auto pixels = image.getWidth() * image.getHeight();

    // The black curve view (361 pixels square at this size), the blue curve on it, and the
    // purple and magenta picture around the panels.
    EXPECT_GT (countPixels (image, isPureBlack), pixels / 4);
    EXPECT_GT (countPixels (image, isCurveBlue), 150);
    EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getRed() > 120 && c.getBlue() > 120 && c.getGreen() < 90; }), 500);

    // The curve view is 482 design pixels at scale 0.75; knot 8 sits at its centre, on the
    // identity curve. Dragging it up with the real mouse moves the curve there.
    const auto view = findCurveView (image);
    EXPECT_NEAR (view.getWidth(), 361, 3) << view.toString();
    EXPECT_NEAR (view.getHeight(), 361, 3) << view.toString();

    const auto knot = view.getCentre();
    EXPECT_TRUE (anyNear (blueRows (image, knot.x), knot.y, 3));

    const auto origin = windowOrigin (display, window);
    ASSERT_TRUE (origin.has_value()) << "xwininfo never told where the window is";
    dragUp (display, *origin + knot, 60);

    const auto dragged = screenshotShowing (display, window, "standalone-window-knot-dragged.png", curveThrough (knot.translated (0, -60), knot));
    ASSERT_TRUE (dragged.isValid());

    const auto rows = blueRows (dragged, knot.x);
    EXPECT_TRUE (anyNear (rows, knot.y - 60, 3)) << "the curve passes through the dragged knot";
    EXPECT_FALSE (anyNear (rows, knot.y, 3)) << "and no longer through the origin";
}
TEST_F (StandaloneWindowTest, TheKeysUndoAndRedoADragInTheWindow)
{

    const auto view = findCurveView (screenshot (display, window, "standalone-undo-before.png"));
    const auto knot = view.getCentre(), dragged = knot.translated (0, -60);
    const auto origin = windowOrigin (display, window);
    ASSERT_TRUE (origin.has_value()) << "xwininfo never told where the window is";
    dragUp (display, *origin + knot, 60);
    ASSERT_TRUE (curveThrough (dragged) (screenshotShowing (display, window, "standalone-undo-dragged.png", curveThrough (dragged, knot))));

    // The click of the drag gave the window the keyboard focus.
    waitForFocus (display, window);
    pressKeys (display, "ctrl+z");
    const auto undone = blueRows (screenshotShowing (display, window, "standalone-undo-undone.png", curveThrough (knot, dragged)), knot.x);
    EXPECT_TRUE (anyNear (undone, knot.y, 3)) << "the curve is back through the origin";
    EXPECT_FALSE (anyNear (undone, knot.y - 60, 3));

    pressKeys (display, "ctrl+shift+z");
    EXPECT_TRUE (curveThrough (dragged) (screenshotShowing (display, window, "standalone-undo-redone.png", curveThrough (dragged, knot))));

    pressKeys (display, "ctrl+z");
    screenshotShowing (display, window, "standalone-undo-undone-again.png", curveThrough (knot, dragged));
    pressKeys (display, "ctrl+y");
    EXPECT_TRUE (curveThrough (dragged) (screenshotShowing (display, window, "standalone-undo-redone-again.png", curveThrough (dragged, knot))));
}
} // namespace
