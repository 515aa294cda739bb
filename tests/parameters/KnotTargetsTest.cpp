#include "processor/WavelithAudioProcessor.h"

#include "dsp/SmoothingCoefficients.h"
#include "dsp/SplineShaper.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace wavelith;

namespace
{
/** A fresh processor's knot parameters and a shaper to load them into. */
struct KnotTargets : public testing::Test
{
    WavelithAudioProcessor processor;
    SplineParameters& spline = *processor.parameters.spline;
    std::unique_ptr<SplineShaper> shaper = SplineShaper::create();

    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.parameters.valueTreeState->getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    std::vector<double> targetX (int n, int lane) const
    {
        std::vector<double> xs;

        for (int s = 0; s < n; ++s)
            xs.push_back (shaper->targets[(size_t) s].x[lane]);

        return xs;
    }

    bool currentEqualsTargets() const
    {
        for (size_t s = 0; s < SplineShaper::numKnotSlots; ++s)
        {
            const auto& c = shaper->knots[s];
            const auto& t = shaper->targets[s];

            for (int lane = 0; lane < 2; ++lane)
                if (c.x[lane] != t.x[lane] || c.y[lane] != t.y[lane]
                    || c.tangent[lane] != t.tangent[lane] || c.smoothness[lane] != t.smoothness[lane])
                    return false;
        }

        return true;
    }

    /** Loads until every knot's switches have been taken up: a fresh knot set counts as changed
        (its switches are remembered as off), and each load takes up one changed knot.
    */
    int settle()
    {
        int n = 0;

        for (int i = 0; i <= SplineParameters::numKnots; ++i)
            n = spline.updateTargets (*shaper);

        return n;
    }

    /** Lets the knots glide part of the way toward their targets. */
    void glide()
    {
        shaper->smoothingCoefficient = Double2 (0.5);
        shaper->processFrame (Double2(), SplineShaper::numKnotSlots);
    }
};
} // namespace


TEST_F (KnotTargets, EnabledKnotsTakeTheSlotsInIndexOrder)
{
    struct Case { std::vector<int> enable, disable; std::vector<double> expectedX; };
    const Case cases[] {
        { {}, {}, { 0.0, 0.5, 1.0 } },               // the default knots 8, 10 and 12
        { { 2 }, { 10 }, { -1.5, 0.0, 1.0 } },       // knot 2 moves in front, 10 leaves a gap
        { {}, { 2, 8, 12 }, {} },                    // none enabled
        { { 1, 15 }, {}, { -1.75, 1.75 } },
    };

    for (const auto& c : cases)
    {
        for (const auto k : c.enable)
            set ("enabled_k" + juce::String (k), 1.0f);

        for (const auto k : c.disable)
            set ("enabled_k" + juce::String (k), 0.0f);

        const auto n = spline.updateTargets (*shaper);
        ASSERT_EQ (n, (int) c.expectedX.size());
        EXPECT_EQ (targetX (n, 0), c.expectedX);
        EXPECT_EQ (targetX (n, 1), c.expectedX);
    }
}

TEST_F (KnotTargets, TargetsAreThePlainValuesOfTheSelectedChannel)
{
    set ("X_k8_ch0", -0.3f);
    set ("Y_k8_ch0", 0.7f);
    set ("Tangent_k8_ch0", -4.5f);
    set ("Smoothness_k8_ch0", 0.25f);
    set ("Y_k8_ch1", 1.9f);

    settle();
    const auto& channel0 = spline.knotParameters[7].channels[0];
    const auto x0 = (double) channel0.x->get(), y0 = (double) channel0.y->get();
    const auto y1 = (double) spline.knotParameters[7].channels[1].y->get();
    ASSERT_NEAR (y0, 0.7, 1e-4);
    ASSERT_NEAR (y1, 1.9, 1e-4);

    const auto& linked = shaper->targets[0];
    EXPECT_EQ (linked.x[0], x0);
    EXPECT_EQ (linked.y[0], y0);
    EXPECT_EQ (linked.tangent[0], -4.5);
    EXPECT_EQ (linked.smoothness[0], 0.25);
    EXPECT_EQ (linked.y[1], y0) << "a linked knot reads channel 0 on both lanes";
    EXPECT_EQ (linked.x[1], x0);

    set ("linked_k8", 0.0f);
    spline.updateTargets (*shaper);
    const auto& unlinked = shaper->targets[0];
    EXPECT_EQ (unlinked.y[0], y0);
    EXPECT_EQ (unlinked.y[1], y1);
    EXPECT_EQ (unlinked.x[1], 0.0) << "channel 1's own X kept its default";
    EXPECT_TRUE (currentEqualsTargets()) << "unlinking changes a lane's source: the curve jumps";
}

TEST_F (KnotTargets, FirstLoadSnapsTheCurveToItsParameters)
{
    spline.updateTargets (*shaper);
    EXPECT_TRUE (currentEqualsTargets());
    EXPECT_EQ (shaper->knots[2].y[1], 1.0);
}

TEST_F (KnotTargets, ValueChangesGlideAndSwitchChangesSnap)
{
    settle();

    set ("Y_k8_ch0", 0.5f);
    spline.updateTargets (*shaper);
    EXPECT_FALSE (currentEqualsTargets()) << "a value change glides";
    glide();
    EXPECT_FALSE (currentEqualsTargets());

    set ("enabled_k9", 1.0f);
    spline.updateTargets (*shaper);
    EXPECT_TRUE (currentEqualsTargets()) << "enabling a knot while gliding cancels the glide";

    set ("Y_k8_ch0", -0.5f);
    spline.updateTargets (*shaper);
    glide();
    set ("linked_k12", 0.0f);
    spline.updateTargets (*shaper);
    EXPECT_TRUE (currentEqualsTargets()) << "unlinking while gliding snaps too";
}

TEST_F (KnotTargets, OneChangedKnotIsTakenUpPerLoad)
{
    settle();

    // Two knots change at once: the first load remembers only knot 2's switches, so the next
    // load still sees knot 4 as changed and snaps again.
    set ("enabled_k2", 1.0f);
    set ("enabled_k4", 1.0f);
    spline.updateTargets (*shaper);
    EXPECT_TRUE (currentEqualsTargets());
    EXPECT_TRUE (spline.knotParameters[1].previousEnabled);
    EXPECT_FALSE (spline.knotParameters[3].previousEnabled);

    set ("Y_k8_ch0", 0.5f);
    spline.updateTargets (*shaper);
    EXPECT_TRUE (currentEqualsTargets());
    EXPECT_TRUE (spline.knotParameters[3].previousEnabled);

    set ("Y_k8_ch0", 0.25f);
    spline.updateTargets (*shaper);
    EXPECT_FALSE (currentEqualsTargets()) << "with every switch taken up, values glide again";
}

TEST_F (KnotTargets, WithNoSmoothingTimeAChangeSoundsAtTheNextBlock)
{
    settle();
    set ("Y_k10_ch0", 1.5f);
    const auto n = spline.updateTargets (*shaper);
    ASSERT_FALSE (currentEqualsTargets()) << "a value change, so no snap";

    shaper->smoothingCoefficient = Double2 (knotAlpha (48000.0, 0.0, 3));
    const auto y = shaper->processFrame (Double2 (0.5), n);
    EXPECT_EQ (y[0], 1.5);
    EXPECT_EQ (y[1], 1.5);
}

TEST_F (KnotTargets, LoadingNeitherAllocatesNorLocks)
{
    if (! wavelith::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation hooks are not available in this build";

    spline.updateTargets (*shaper);
    set ("enabled_k3", 1.0f);
    set ("Y_k8_ch0", 0.5f);

    wavelith::test::ScopedAllocationCounter counter;
    spline.updateTargets (*shaper);
    spline.updateTargets (*shaper);
    EXPECT_EQ (counter.getAllocations(), 0);
    EXPECT_EQ (counter.getLocks(), 0);
}

// The audio path loads the knots only when a knot parameter was set since its last load. Each
// step below sets values one way between two blocks on two processors alike; one loads as the
// audio path does, the other reads every parameter every time, and both shapers glide a step
// after each load: they must stay the same to the bit, so no setting is ever missed.
TEST (SkippedKnotLoads, LeaveTheShaperAsAFullReadingWould)
{
    enum class Way { notifying, withoutTellingListeners, fromAnotherThread, stateRestore };
    struct Step { Way way; std::vector<std::pair<const char*, float>> values; };
    const Step steps[] {
        { Way::notifying, {} }, // nothing set: the load is skipped
        { Way::notifying, { { "Y_k8_ch0", 0.5f } } },
        { Way::notifying, {} },
        { Way::withoutTellingListeners, { { "X_k10_ch1", 0.1f } } },
        { Way::withoutTellingListeners, { { "linked_k10", 0.0f } } },
        { Way::notifying, {} },
        { Way::fromAnotherThread, { { "Tangent_k12_ch0", -3.0f }, { "Smoothness_k12_ch1", 0.3f } } },
        // Three switches at once are taken up over three loads, also with nothing set in
        // between; a value set after that glides (had a switch been left, it would snap).
        { Way::notifying, { { "enabled_k2", 1.0f }, { "enabled_k4", 1.0f }, { "enabled_k14", 1.0f } } },
        { Way::notifying, {} },
        { Way::notifying, {} },
        { Way::notifying, { { "Y_k8_ch0", 0.9f } } },
        { Way::stateRestore, { { "Y_k8_ch0", -0.25f }, { "enabled_k10", 0.0f } } },
        { Way::notifying, { { "Y_k10_ch0", 1.0f } } }, // a disabled knot's value
        { Way::notifying, { { "Y_k8_ch0", -0.25f } } }, // the value it already has
        { Way::fromAnotherThread, { { "linked_k8", 0.0f } } },
        { Way::notifying, {} },
    };

    WavelithAudioProcessor processors[2];
    std::unique_ptr<SplineShaper> shapers[] { SplineShaper::create(), SplineShaper::create() };

    const auto apply = [] (WavelithAudioProcessor& processor, const Step& step)
    {
        auto& state = *processor.parameters.valueTreeState;

        if (step.way == Way::stateRestore)
        {
            auto tree = state.copyState();

            for (const auto& [id, value] : step.values)
                tree.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);

            state.replaceState (tree);
            return;
        }

        const auto set = [&]
        {
            for (const auto& [id, value] : step.values)
            {
                juce::AudioProcessorParameter* parameter = state.getParameter (id);
                const auto normalised = state.getParameter (id)->convertTo0to1 (value);

                if (step.way == Way::withoutTellingListeners)
                    parameter->setValue (normalised);
                else
                    parameter->setValueNotifyingHost (normalised);
            }
        };

        if (step.way == Way::fromAnotherThread)
            std::thread (set).join();
        else
            set();
    };

    const auto sameBits = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };

    // A fresh knot set counts as changed and is taken up a knot per load: settle it first, or
    // every load below would read anyway.
    for (int i = 0; i <= SplineParameters::numKnots; ++i)
    {
        processors[0].parameters.spline->updateTargetsIfChanged (*shapers[0]);
        processors[1].parameters.spline->updateTargets (*shapers[1]);
    }

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        for (auto& processor : processors)
            apply (processor, steps[i]);

        const auto skipping = processors[0].parameters.spline->updateTargetsIfChanged (*shapers[0]);
        const auto reading = processors[1].parameters.spline->updateTargets (*shapers[1]);

        for (auto& shaper : shapers)
        {
            shaper->smoothingCoefficient = Double2 (0.5);
            shaper->processFrame (Double2(), SplineShaper::numKnotSlots);
        }

        SCOPED_TRACE ("step " + std::to_string (i));
        ASSERT_EQ (skipping, reading);
        ASSERT_TRUE (sameBits (shapers[0]->targets, shapers[1]->targets));
        ASSERT_TRUE (sameBits (shapers[0]->knots, shapers[1]->knots));
    }
}

TEST (FixedKnots, ComeFirstNeverGlideAndNeverOverflowTheSlots)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const juce::NormalisableRange<float> range (-2.0f, 2.0f, 0.0001f), tangents (-20.0f, 20.0f, 0.01f);
    SplineParameters spline ("", layout, range, range, tangents, [] (int) { return true; },
                             { FixedKnot { 0.125f, -0.5f, 2.0f, 0.5f } });
    auto shaper = SplineShaper::create();

    const auto n = spline.updateTargets (*shaper);
    EXPECT_EQ (n, SplineShaper::numKnotSlots) << "one fixed and 15 enabled knots fill the 15 slots";

    const auto& fixed = shaper->knots[0];
    EXPECT_EQ (fixed.x[0], 0.125);
    EXPECT_EQ (fixed.y[1], -0.5);
    EXPECT_EQ (fixed.tangent[1], 2.0);
    EXPECT_EQ (fixed.smoothness[0], 0.5);
    EXPECT_EQ (shaper->targets[1].x[0], -1.75) << "knot 1 follows the fixed knot";
    EXPECT_EQ (shaper->targets[14].x[0], 1.5) << "knot 15 found no slot";

    // The fixed knot is written to the current slot on every load, so it never glides.
    shaper->knots[0].y = Double2 (9.0);
    spline.updateTargets (*shaper);
    EXPECT_EQ (shaper->knots[0].y[0], -0.5);
}
