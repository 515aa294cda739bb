// The Standalone app opens the editor in a real window: started as a user starts it, under the
// test display, and photographed from the X server.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output;
}

// The X window ID of the top-level client window with this title, or empty.
juce::String findWindow (const juce::String& title)
{
    const auto tree = run ({ "xwininfo", "-root", "-tree" });

    for (const auto& line : juce::StringArray::fromLines (tree))
        if (line.contains ("\"" + title + "\": (\""))
            return line.trim().upToFirstOccurrenceOf (" ", false, false);

    return {};
}

// The app, with a home folder of its own (so no stored settings or window size of a
// previous run apply), stopped when the test ends whatever happens.
struct RunningApp
{
    RunningApp()
    {
        home.createDirectory();
        started = process.start (juce::StringArray { "env", "HOME=" + home.getFullPathName(), WAVELITH_STANDALONE_APP });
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

int count (const juce::Image& image, std::function<bool (juce::Colour)> predicate)
{
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += predicate (image.getPixelAt (x, y)) ? 1 : 0;

    return n;
}

TEST (StandaloneWindowTest, TheAppShowsTheEditorInAWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under scripts/with-display.sh)";

    RunningApp app;
    ASSERT_TRUE (app.started);

    juce::String window;

    for (int attempt = 0; attempt < 300 && window.isEmpty() && app.process.isRunning(); ++attempt)
    {
        juce::Thread::sleep (100);
        window = findWindow ("Wavelith 1.2");
    }

    ASSERT_TRUE (window.isNotEmpty()) << "no window appeared";
    juce::Thread::sleep (1500); // the first paints

    const auto picture = juce::File (WAVELITH_TEST_ARTEFACTS).getChildFile ("standalone-window.png");
    picture.getParentDirectory().createDirectory();
    picture.deleteFile();
    run ({ "import", "-window", window, picture.getFullPathName() });

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid()) << "no screenshot";

    // The editor opens 495 x 606 inside the app's window, which adds its own bars.
    EXPECT_GE (image.getWidth(), 495);
    EXPECT_GE (image.getHeight(), 606);
    EXPECT_LT (image.getWidth(), 700);

    const auto pixels = image.getWidth() * image.getHeight();

    // The black curve view (361 pixels square at this size), the blue curve on it, and the
    // purple and magenta picture around the panels.
    EXPECT_GT (count (image, [] (juce::Colour c) { return c.getRed() < 4 && c.getGreen() < 4 && c.getBlue() < 4; }), pixels / 4);
    EXPECT_GT (count (image, [] (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 90 && c.getGreen() < 60; }), 150);
    EXPECT_GT (count (image, [] (juce::Colour c) { return c.getRed() > 120 && c.getBlue() > 120 && c.getGreen() < 90; }), 500);
}
} // namespace
