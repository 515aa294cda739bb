// The editor's drawing cost, rendered with the framework's software renderer as on Linux.
//
// The curve view and the gain meter look 20 times a second whether anything changed, and
// repaint only what did; the curve view keeps its grid and curves as images, drawn again only
// after a parameter, zoom, pan or size change. "core_at_20Hz" is the fraction of one core that
// 20 paints a second of the named part take (what repainting everything at every tick would
// cost); windowOnScreen measures what the running editor actually spends, beside an empty window.
// Peer in the same run: the framework's generic editor for the same processor, the editor a
// plug-in without one of its own would show.
//
//     editor_paint_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "JuceCompat.h"
#include "editor/WavelithAudioProcessorEditor.h"
#include "processor/WavelithAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

using namespace wavelith;

namespace
{
benchmark::Counter coreAt20Hz()
{
    // The counter is 1/20 s of work per iteration, inverted: the seconds per iteration times 20.
    return benchmark::Counter (1.0 / 20.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void paintLoop (benchmark::State& state, juce::Component& component, std::function<void()> beforeEachPaint = {})
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);

    for (auto _ : state)
    {
        if (beforeEachPaint)
            beforeEachPaint();

        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }

    state.counters["core_at_20Hz"] = coreAt20Hz();
}

struct OpenEditor
{
    OpenEditor() : editor (processor) {}

    WavelithAudioProcessor processor;
    WavelithAudioProcessorEditor editor;
};

//==============================================================================
void curveView (benchmark::State& state)
{
    OpenEditor open;
    auto& view = open.editor.getContent().splineEditor;
    const auto reevaluate = state.range (0) != 0;

    // The knots show while the mouse is over the view or the knot panel; draw them as then.
    if (state.range (1) != 0)
        view.setKnotPanelArea ({ -100000, -100000, 200000, 200000 });

    paintLoop (state, view, [&] { if (reevaluate) view.markForUpdate(); });
}

void knotPanel (benchmark::State& state)
{
    OpenEditor open;
    paintLoop (state, open.editor.getContent().knotEditor);
}

void gainMeter (benchmark::State& state)
{
    OpenEditor open;
    open.processor.gainMeterDb[0] = 6.5f;
    open.processor.gainMeterDb[1] = -12.0f;
    paintLoop (state, open.editor.getContent().gainMeter);
}

void wholeEditor (benchmark::State& state)
{
    OpenEditor open;
    const auto width = (int) state.range (0);
    open.editor.setSize (width, width * 808 / 660);
    paintLoop (state, open.editor);
}

// What the three 20 Hz timers cost in the window: each marks its own area, and the window
// paints it with everything beneath (the background picture, the panels) and above.
void timerRepaints (benchmark::State& state)
{
    OpenEditor open;
    const auto width = (int) state.range (0);
    open.editor.setSize (width, width * 808 / 660);

    auto& content = open.editor.getContent();
    juce::Image image (juce::Image::ARGB, open.editor.getWidth(), open.editor.getHeight(), true);
    juce::RectangleList<int> areas;

    for (auto* panel : std::initializer_list<juce::Component*> { &content.splineEditor, &content.knotEditor, &content.gainMeter })
        areas.add (open.editor.getLocalArea (panel, panel->getLocalBounds()));

    for (auto _ : state)
    {
        for (const auto& area : areas)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (area);
            open.editor.paintEntireComponent (g, true);
        }

        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }

    state.counters["core_at_20Hz"] = coreAt20Hz();
}

} // namespace

namespace
{
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// Wakes the loop a few times a second so that it ends on time however idle the window is.
struct Alarm : juce::Timer
{
    Alarm() { startTimer (100); }
    void timerCallback() override {}
};

/** Runs the message loop as a host does for `seconds`; returns the share of a core this thread
    spent (in percent).
*/
double runMessageLoop (double seconds)
{
    const Alarm alarm;
    const auto cpuStart = threadSeconds();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto end = wallStart + 1000.0 * seconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
       #if WAVELITH_HAS_MESSAGE_WAIT
        // Sleeps while nothing comes, as a host's loop does.
        compat::waitForAndDispatchMessage();
       #else
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
       #endif
    }

    return 100.0 * (threadSeconds() - cpuStart) / (0.001 * (juce::Time::getMillisecondCounterHiRes() - wallStart));
}

// What a plug-in without an editor of its own leaves on screen: an opaque window, filled once.
struct EmptyWindow : juce::Component
{
    EmptyWindow() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// The editor in a window on the display, the message loop running as a host's would for one
// second per iteration: what the repaint timer and the window's own painting cost this thread
// ("core_percent"), beside the same loop with an empty window of the same size on screen in
// turns with it ("empty_window_percent"); "editor_percent", the difference, is what the editor
// adds (against "goal_percent"). Either nothing changes (no parameter change, silent input), or
// an audio thread hands over a span that moves as music does, so the band on the curve moves at
// every tick. Width 0: the loop alone, with nothing on screen ("loop_percent").
void windowOnScreen (benchmark::State& state)
{
    WavelithAudioProcessor processor;
    const auto width = (int) state.range (0);
    const auto moving = state.range (1) != 0;

    std::atomic<bool> playing { true };
    std::thread audio ([&]
    {
        // What a block of 10 ms of music hands over: a span that swells and falls.
        for (auto phase = 0.0; playing; phase += 0.05)
        {
            if (moving)
            {
                const auto peak = 0.3 + 0.25 * std::sin (phase);
                processor.inputSpan.widen (0, -peak, peak);
                processor.inputSpan.widen (1, -0.8 * peak, 0.9 * peak);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    // Each window exists only for its turn, so that neither counts in the other's figure.
    const auto measure = [width] (juce::Component& window)
    {
        window.setSize (width, width * 808 / 660);
        window.addToDesktop (0);
        window.setVisible (true);
        runMessageLoop (0.5); // the window's first paints
        return runMessageLoop (1.0);
    };

    double editorPercent = 0.0, emptyPercent = 0.0;

    for (auto _ : state)
    {
        if (width == 0)
        {
            emptyPercent += runMessageLoop (1.0);
            continue;
        }

        {
            EmptyWindow empty;
            emptyPercent += measure (empty);
        }

        {
            WavelithAudioProcessorEditor editor (processor);
            editorPercent += measure (editor);
        }

        runMessageLoop (0.2); // what the closed window leaves to do
    }

    playing = false;
    audio.join();

    const auto iterations = (double) state.iterations();

    if (width == 0)
    {
        state.counters["loop_percent"] = emptyPercent / iterations;
        return;
    }

    state.counters["core_percent"] = editorPercent / iterations;
    state.counters["empty_window_percent"] = emptyPercent / iterations;
    state.counters["editor_percent"] = (editorPercent - emptyPercent) / iterations;
    state.counters["goal_percent"] = moving ? 3.0 : 0.5;
}

void genericEditor (benchmark::State& state)
{
    WavelithAudioProcessor processor;
    juce::GenericAudioProcessorEditor editor (processor);
    editor.setSize (495, 606);
    paintLoop (state, editor);
}

BENCHMARK (curveView)->ArgNames ({ "reevaluate", "knots" })->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (knotPanel)->Unit (benchmark::kMicrosecond);
BENCHMARK (gainMeter)->Unit (benchmark::kMicrosecond);
BENCHMARK (wholeEditor)->ArgName ("width")->Arg (495)->Arg (990)->Unit (benchmark::kMicrosecond);
BENCHMARK (timerRepaints)->ArgName ("width")->Arg (495)->Arg (990)->Unit (benchmark::kMicrosecond);
BENCHMARK (windowOnScreen)->ArgNames ({ "width", "moving" })->Args ({ 0, 0 })->Args ({ 495, 0 })->Args ({ 990, 0 })->Args ({ 990, 1 })
    ->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (genericEditor)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // The editor needs the framework's GUI side, with this thread as the message thread.
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
