/*
 * Checks the answers a host gets from the processor: identity, buses, programs, accepted layouts,
 * and the same audio through the float and double entry points. The audio test sets up two
 * processors alike and feeds them block by block in step, so a difference can only come from the
 * entry point. The last test leaves the processor aside and covers the standalone application's
 * settings file: its name, its place, and how a file under an earlier name is taken over. The
 * tests share no state, and the one that writes files does so in a temporary folder.
 */
#include "processor/WavelithAudioProcessor.h"
#include "processor/StandaloneApplication.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wavelith;

namespace
{
// The order of the sets is the order of the buses, and an empty list stands for a side with no bus
// at all, which differs from a bus that is present but disabled.
juce::AudioProcessor::BusesLayout layoutOf (std::initializer_list<juce::AudioChannelSet> inputs,
                                            std::initializer_list<juce::AudioChannelSet> outputs)
{
    juce::AudioProcessor::BusesLayout layout;

    for (const auto& set : inputs)
        layout.inputBuses.add (set);

    for (const auto& set : outputs)
        layout.outputBuses.add (set);

    return layout;
}
} // namespace

TEST (HostFacing, IdentityAndFixedAnswers)
{
    WavelithAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Wavelith 1.2");
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // These are fatal checks because the lines below dereference bus 0 on each side, and getBus
    // gives null for a bus that does not exist.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (HostFacing, OneProgramWithAnEmptyNameThatNothingChanges)
{
    WavelithAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());

    // Program 3 lies outside the single program 0, and a host may still ask for it. Both calls
    // have to be ignored, not stored.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
}

// The input need not be labelled left and right: two discrete channels pass alongside a stereo
// output.
TEST (HostFacing, OnlyStereoInAndOutIsAccepted)
{
    WavelithAudioProcessor processor;
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto surround = juce::AudioChannelSet::create5point1();

    struct Case { const char* name; juce::AudioProcessor::BusesLayout layout; bool accepted; };
    const Case cases[] = {
        { "stereo", layoutOf ({ stereo }, { stereo }), true },
        { "two-channel discrete", layoutOf ({ juce::AudioChannelSet::discreteChannels (2) }, { stereo }), true },
        { "mono", layoutOf ({ mono }, { mono }), false },
        { "mono in, stereo out", layoutOf ({ mono }, { stereo }), false },
        { "5.1", layoutOf ({ surround }, { surround }), false },
        { "no input bus", layoutOf ({}, { stereo }), false },
        { "no output bus", layoutOf ({ stereo }, {}), false },
        { "disabled input", layoutOf ({ juce::AudioChannelSet::disabled() }, { stereo }), false },
    };

    // The check only asks about a layout and does not apply it, so one processor can serve every
    // case without one affecting the next.
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.name;
}

TEST (HostFacing, FloatEntryPointGivesTheDoubleAudio)
{
    constexpr int blockLength = 256;
    constexpr int numBlocks = 8;

    WavelithAudioProcessor viaFloat, viaDouble;

    for (auto* p : { &viaFloat, &viaDouble })
    {
        // Something audible: gain, a bent curve and oversampling.
        auto& parameters = p->parameters;
        // setValueNotifyingHost expects a normalised value, so the plain gain of 9 is converted
        // first. The 0.3 for the knot on the next line is passed as it is, already normalised.
        parameters.inputGain.channels[0]->setValueNotifyingHost (parameters.inputGain.channels[0]->convertTo0to1 (9.0f));
        parameters.spline->knotParameters[11].channels[0].y->setValueNotifyingHost (0.3f);
        p->setRateAndBufferSizeDetails (48000.0, blockLength);
        p->prepareToPlay (48000.0, blockLength);
    }

    viaFloat.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    viaDouble.setProcessingPrecision (juce::AudioProcessor::doublePrecision);

    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> floats (2, blockLength);
        juce::AudioBuffer<double> doubles (2, blockLength);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockLength; ++i)
            {
                // The position counts on across blocks, so the sine continues without a jump:
                // block 1 starts at sample 256.
                const auto t = block * blockLength + i;
                // Channel 1 runs at twice the frequency of channel 0, so swapped or mixed-up
                // channels would show.
                const auto x = 0.8 * std::sin (0.013 * t * (c + 1));
                floats.setSample (c, i, (float) x);
                // The double input is rounded to float first so that both processors receive
                // identical numbers. With the unrounded x the inputs would differ in their last
                // bits, and the exact comparison below could fail.
                doubles.setSample (c, i, (double) (float) x);
            }

        // Processing works in place: from here on the buffers hold the output.
        viaFloat.processBlock (floats, midi);
        viaDouble.processBlock (doubles, midi);

        // The comparison is exact, so the float path must compute as the double path does and
        // round only its result.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockLength; ++i)
                ASSERT_EQ (floats.getSample (c, i), (float) doubles.getSample (c, i)) << "block " << block << " channel " << c << " sample " << i;
    }
}

TEST (StandaloneSettingsFile, KeepsTheWholeProductNameAndAdoptsTheEarlierFile)
{
    auto options = StandaloneSettings::getOptions();
    // The name contains a dot, so replacing everything after the last dot with the suffix would
    // turn "Wavelith 1.2" into "Wavelith 1.settings", the earlier name used below.
    EXPECT_EQ (options.getDefaultFile().getFileName(), "Wavelith 1.2.settings");
   #if JUCE_LINUX
    EXPECT_EQ (options.getDefaultFile().getParentDirectory(), juce::File ("~/.config"));
   #elif JUCE_WINDOWS
    // Where the framework puts it: %APPDATA%, in a folder named after the application.
    EXPECT_EQ (options.getDefaultFile().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Wavelith 1.2"));
   #endif

    // TemporaryFile only picks an unused path, which is then created as a folder.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    // An absolute folder name takes the place of the usual location, which keeps the user's real
    // settings out of the test.
    options.folderName = folder.getFile().getFullPathName();

    // What earlier builds wrote, under the name the framework gave it, comes along once.
    const auto earlier = folder.getFile().getChildFile ("Wavelith 1.settings");
    const auto current = folder.getFile().getChildFile ("Wavelith 1.2.settings");
    ASSERT_TRUE (earlier.replaceWithText ("<PROPERTIES/>"));
    StandaloneSettings::adoptEarlierFile (options);
    EXPECT_EQ (current.loadFileAsString(), "<PROPERTIES/>");
    EXPECT_TRUE (earlier.existsAsFile());

    // Now both files exist with different contents. A second adoption that copied again would
    // bring back the bare "<PROPERTIES/>" and lose the newer value.
    ASSERT_TRUE (current.replaceWithText ("<PROPERTIES><VALUE name=\"newer\"/></PROPERTIES>"));
    StandaloneSettings::adoptEarlierFile (options);
    EXPECT_TRUE (current.loadFileAsString().contains ("newer")) << "an existing file is never replaced";
    // The folder still holds files, and TemporaryFile's own clean-up cannot delete a folder that
    // is not empty.
    folder.getFile().deleteRecursively();
}
