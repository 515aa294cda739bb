// A session with several Wavelith instances in one process: each processes on its own thread
// without hearing the others, and each editor keeps its look whichever instance goes first.

#include "editor/WavelithAudioProcessorEditor.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <thread>

using wavelith::test::makeSignal;
using wavelith::test::ProcessorUnderTest;
using wavelith::test::StereoSignal;

namespace
{
// Instance i gets a configuration of its own.
void configure (ProcessorUnderTest& p, int i)
{
    p.set ("Oversampling", (float) (i % 6));
    p.set ("Linear-Phase-Oversampling", (float) ((i / 3) % 2));
    p.set ("Input-Gain_ch0", 3.0f * (float) i);
    p.set ("Y_k12_ch0", 1.0f - 0.05f * (float) i);
    p.set ("Mid-Side", (float) (i % 2));
}

struct Instance
{
    std::unique_ptr<ProcessorUnderTest> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void runSession (int numInstances, const std::vector<int>& destructionOrder)
{
    const auto input = makeSignal (8192);

    // What each configuration gives alone, one at a time.
    std::vector<StereoSignal> expected;

    for (int i = 0; i < numInstances; ++i)
    {
        ProcessorUnderTest alone;
        configure (alone, i);
        alone.prepare (48000.0, 256);
        expected.push_back (alone.process (input, 256));
    }

    std::vector<Instance> instances ((size_t) numInstances);

    for (int i = 0; i < numInstances; ++i)
    {
        auto& instance = instances[(size_t) i];
        instance.processor = std::make_unique<ProcessorUnderTest>();
        configure (*instance.processor, i);
        instance.processor->prepare (48000.0, 256);
        instance.editor.reset (instance.processor->processor.createEditor());
    }

    // All of them at once, each on its own thread, while their editors are open.
    std::vector<StereoSignal> outputs ((size_t) numInstances);
    {
        std::vector<std::thread> threads;

        for (int i = 0; i < numInstances; ++i)
            threads.emplace_back ([&, i] { outputs[(size_t) i] = instances[(size_t) i].processor->process (input, 256); });

        for (auto& thread : threads)
            thread.join();
    }

    for (int i = 0; i < numInstances; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (outputs[(size_t) i].channels[c], expected[(size_t) i].channels[c]) << "instance " << i << " heard another";

    // Close them in the given order; every editor still open keeps its own look and draws.
    for (const int closing : destructionOrder)
    {
        auto& instance = instances[(size_t) closing];
        instance.editor.reset();
        instance.processor.reset();

        for (int i = 0; i < numInstances; ++i)
            if (const auto& open = instances[(size_t) i]; open.editor != nullptr)
            {
                EXPECT_EQ (&open.editor->getLookAndFeel(), &dynamic_cast<wavelith::WavelithAudioProcessorEditor&> (*open.editor).lookAndFeel)
                    << "instance " << i << " after closing " << closing;
                EXPECT_TRUE (open.editor->createComponentSnapshot (open.editor->getLocalBounds()).isValid());
            }
    }
}
} // namespace

TEST (SeveralInstances, TwoInstancesEitherWayRound)
{
    runSession (2, { 1, 0 });
    runSession (2, { 0, 1 });
}

TEST (SeveralInstances, EightInstancesClosedInAMixedOrder)
{
    runSession (8, { 3, 7, 0, 5, 1, 6, 2, 4 });
}
