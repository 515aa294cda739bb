#include "processor/WavelithAudioProcessor.h"

#include "editor/WavelithAudioProcessorEditor.h"
#include "processor/StateBlock.h"

#include "dsp/GainRamp.h"
#include "dsp/MidSide.h"
#include "dsp/SmoothingCoefficients.h"

#include <cmath>

polyrate::OversamplingSettings WavelithAudioProcessor::makeOversamplingSettings()
{
    // The library's defaults are this plug-in's configuration; they are written down there only.
    return {};
}

namespace
{
// ln (10) / 20: dB to a linear factor as exp (dB * this).
constexpr double decibelsToGainFactor = 0.11512925464970229;

double decibelsToGain (float decibels) noexcept
{
    return std::exp (decibelsToGainFactor * (double) decibels);
}

// A NaN or infinity from the host would stay in the filter histories and the smoothing states
// for good; it is treated as silence instead. (x - x is 0 exactly for finite x and NaN
// otherwise; the select form lets the loop vectorise.)
void silenceNonFinite (double* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        samples[i] = (x - x == 0.0) ? x : 0.0;
    }
}
} // namespace

WavelithAudioProcessor::WavelithAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this),
      shaper (SplineShaper::create()),
      meterState (std::make_unique<MeterState>()),
      oversamplingSettings (makeOversamplingSettings()),
      wetOversampling (oversamplingSettings),
      dryOversampling (oversamplingSettings),
      oversamplingAttachments (parameters.oversampling, *parameters.valueTreeState, this, &oversamplingSettings,
                               &oversamplingMutex, { &wetOversampling, &dryOversampling })
{
    // The look is designed at 125 % of the size the editor shows it at.
    lookAndFeel.fontSize *= 0.8f;
    lookAndFeel.textBoxFontSize *= 0.8f;
    lookAndFeel.rotaryInset *= 0.8f;

    for (auto& value : gainMeterDb)
        value.store (0.0f);

    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);

    bypassDelay.setMaximumDelay ((int) wetOversampling.maxLatencySamples());

    // A fresh instance runs at the oversampling its parameters show and reports that latency,
    // also when a host restores a state right after construction.
    oversamplingAttachments.configureFromParameters();
}

WavelithAudioProcessor::~WavelithAudioProcessor()
{
    // The framework keeps the default only as a weak reference; hand it back rather than
    // leave it dangling (every other component would fall back to the stock look unannounced).
    auto& desktop = juce::Desktop::getInstance();

    if (&desktop.getDefaultLookAndFeel() == &lookAndFeel)
        desktop.setDefaultLookAndFeel (nullptr);
}


//==============================================================================
const juce::String WavelithAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void WavelithAudioProcessor::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    // Some hosts announce no block length at all; the engines need at least one frame.
    const auto blockLength = juce::jmax (1, maximumExpectedSamplesPerBlock);

    conversionBuffer = juce::AudioBuffer<double> (2, blockLength);
    dryBuffer.setNumSamples ((std::uint32_t) blockLength);

    {
        const std::lock_guard<std::recursive_mutex> guard (oversamplingMutex);
        oversamplingSettings.maxBlockLength = (std::uint32_t) blockLength;

        for (auto* engine : { &wetOversampling, &dryOversampling })
            if (engine->getSettings().maxBlockLength != (std::uint32_t) blockLength)
                engine->setMaxBlockLength ((std::uint32_t) blockLength);
    }

    reset();
}

void WavelithAudioProcessor::releaseResources()
{
    conversionBuffer = juce::AudioBuffer<double>();
}

void WavelithAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    // Hosts send empty blocks to deliver parameter changes; the engines need at least one frame.
    if (numSamples <= 0)
        return;

    const auto n = (std::uint32_t) numSamples;
    auto* ch0 = buffer.getWritePointer (0);
    auto* ch1 = buffer.getWritePointer (1);

    silenceNonFinite (ch0, numSamples);
    silenceNonFinite (ch1, numSamples);

    // The bypass line only needs a history while there is a latency to keep bypassed audio in.
    if (getLatencySamples() > 0)
        bypassDelay.write (buffer.getArrayOfReadPointers(), 2, numSamples);

    //==============================================================================
    // Every parameter is read once, before any audio is touched.
    const auto midSide = parameters.midSide->get();
    const auto numActiveKnots = parameters.spline->updateTargets (*shaper);

    const auto sampleRate = getSampleRate();
    const auto smoothingTime = 0.001 * (double) parameters.smoothingTime->get();
    const auto alpha = gainAlpha (sampleRate, smoothingTime);
    const auto knotCoefficient = knotAlpha (sampleRate, smoothingTime, (int) wetOversampling.getSettings().order);
    shaper->smoothingCoefficient = Double2 (knotCoefficient, knotCoefficient);

    double wetTargets[2], inputGainTargets[2], outputGainTargets[2], symmetry[2];

    for (int c = 0; c < 2; ++c)
    {
        wetTargets[c] = 0.01 * (double) parameters.wet.getChannel (c)->get();
        inputGainTargets[c] = decibelsToGain (parameters.inputGain.getChannel (c)->get());
        outputGainTargets[c] = decibelsToGain (parameters.outputGain.getChannel (c)->get());
        symmetry[c] = parameters.symmetry.getChannel (c).getParameter()->getValue() != 0.0f ? 1.0 : 0.0;
    }

    shaper->symmetryFlags = Double2 (symmetry[0], symmetry[1]);
    const Double2 wetTarget (wetTargets[0], wetTargets[1]);
    const Double2 inputGainTarget (inputGainTargets[0], inputGainTargets[1]);
    const Double2 outputGainTarget (outputGainTargets[0], outputGainTargets[1]);
    const auto mode = classifyMix (wetTarget, wetState);

    //==============================================================================
    if (midSide)
        encodeMidSide (ch0, ch1, n);

    // The dry copy is taken after mid/side encoding and before the input gain.
    dryBuffer.setNumSamples (n);
    std::copy (ch0, ch0 + numSamples, dryBuffer.getChannel (0));
    std::copy (ch1, ch1 + numSamples, dryBuffer.getChannel (1));

    rampGain (ch0, ch1, n, inputGainState, inputGainTarget, alpha);
    inputSpan.measure (0, ch0, n);
    inputSpan.measure (1, ch1, n);

    for (auto* engine : { &wetOversampling, &dryOversampling })
        if (engine->getSettings().maxBlockLength != n)
            engine->setMaxBlockLength (n);

    const double* const wetInput[] = { ch0, ch1 };
    const auto numUpSampled = wetOversampling.upSample (wetInput, n);
    dryOversampling.upSample (dryBuffer.getPointers(), n);

    // The linear-phase converters give nothing until their filters are filled.
    if (numUpSampled == 0)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, numSamples);

        return;
    }

    auto& upSampled = wetOversampling.upSampledOutput();

    if (mode != MixMode::fullyDry && numActiveKnots >= 1)
        shaper->processBuffer (upSampled.getPair (0), upSampled.getNumFrames(), numActiveKnots);

    wetOversampling.downSample (upSampled, n);
    dryOversampling.downSample (dryOversampling.upSampledOutput(), n);

    auto& wet = wetOversampling.downSampledOutput();
    auto& dry = dryOversampling.downSampledOutput();

    mixAndMeasure (wet.getPair (0), dry.getPair (0), n, mode, alpha, meterAlpha (sampleRate),
                   wetTarget, wetState, outputGainTarget, outputGainState, inputGainTarget, *meterState);

    double* const output[] = { ch0, ch1 };
    (mode == MixMode::fullyDry ? dry : wet).deinterleave (output, 2, n);

    if (midSide)
        decodeMidSide (ch0, ch1, n);

    gainMeterDb[0].exchange ((float) meterState->gainDb[0]);
    gainMeterDb[1].exchange ((float) meterState->gainDb[1]);
}

void WavelithAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels(), 2);

    conversionBuffer.setSize (2, numSamples, false, false, true);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* source = buffer.getReadPointer (channel);
        auto* destination = conversionBuffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            destination[i] = (double) source[i];
    }

    processBlock (conversionBuffer, midiMessages);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* source = conversionBuffer.getReadPointer (channel);
        auto* destination = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            destination[i] = (float) source[i];
    }
}

bool WavelithAudioProcessor::supportsDoublePrecisionProcessing() const { return true; }
double WavelithAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool WavelithAudioProcessor::acceptsMidi() const { return false; }
bool WavelithAudioProcessor::producesMidi() const { return false; }
bool WavelithAudioProcessor::isMidiEffect() const { return false; }

void WavelithAudioProcessor::reset()
{
    parameters.spline->updateTargets (*shaper);
    shaper->snapToTargets();
    *meterState = MeterState();

    double wet[2], inputGain[2], outputGain[2];

    for (int c = 0; c < 2; ++c)
    {
        wet[c] = 0.01 * (double) parameters.wet.getChannel (c)->get();
        inputGain[c] = decibelsToGain (parameters.inputGain.getChannel (c)->get());
        outputGain[c] = decibelsToGain (parameters.outputGain.getChannel (c)->get());
        gainMeterDb[c].store (0.0f);
    }

    wetState = Double2 (wet[0], wet[1]);
    inputGainState = Double2 (inputGain[0], inputGain[1]);
    outputGainState = Double2 (outputGain[0], outputGain[1]);
    bypassDelay.clear();
}

//==============================================================================
template <typename Sample>
void WavelithAudioProcessor::processBypassed (juce::AudioBuffer<Sample>& buffer) noexcept
{
    bypassDelay.setDelay (getLatencySamples());
    bypassDelay.process (buffer.getArrayOfWritePointers(), juce::jmin (2, buffer.getNumChannels()), buffer.getNumSamples());
}

void WavelithAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processBypassed (buffer);
}

void WavelithAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBypassed (buffer);
}

juce::AudioProcessorEditor* WavelithAudioProcessor::createEditor()
{
    return new WavelithAudioProcessorEditor (*this);
}

bool WavelithAudioProcessor::hasEditor() const { return true; }

//==============================================================================
int WavelithAudioProcessor::getNumPrograms() { return 1; }
int WavelithAudioProcessor::getCurrentProgram() { return 0; }
void WavelithAudioProcessor::setCurrentProgram (int) {}
const juce::String WavelithAudioProcessor::getProgramName (int) { return {}; }
void WavelithAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void WavelithAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.valueTreeState->copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void WavelithAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool WavelithAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = wavelith::parseStateBlock (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.valueTreeState->state.getType()))
        return false;

    auto state = juce::ValueTree::fromXml (*xml);
    wavelith::sanitiseLoadedState (state);
    parameters.valueTreeState->replaceState (state);
    return true;
}

//==============================================================================
bool WavelithAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty() || layouts.inputBuses.isEmpty())
        return false;

    return layouts.outputBuses.getReference (0).size() == 2
        && layouts.inputBuses.getReference (0).size() == 2;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new WavelithAudioProcessor();
}
