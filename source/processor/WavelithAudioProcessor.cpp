#include "processor/WavelithAudioProcessor.h"

#include "editor/WavelithAudioProcessorEditor.h"
#include "processor/StateBlock.h"
#include "processor/StateProperties.h"

#include "dsp/GainRamp.h"
#include "dsp/MidSide.h"
#include "dsp/SmoothingCoefficients.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace wavelith
{
polyrate::OversamplingSettings WavelithAudioProcessor::makeOversamplingSettings()
{
    // The library's defaults are this plug-in's configuration; they are written down there only.
    return {};
}

namespace
{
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
      oversamplingSettings (makeOversamplingSettings()),
      wetOversampling (oversamplingSettings),
      dryOversampling (oversamplingSettings),
      oversamplingAttachments (parameters.oversampling, *parameters.valueTreeState, this, &oversamplingSettings,
                               &oversamplingMutex, { &wetOversampling, &dryOversampling }),
      removeDc (*parameters.valueTreeState, wavelith::stateProperties::removeDc)
{
    for (auto& value : gainMeterDb)
        value.store (0.0f);

    bypassDelay.setMaximumDelay ((int) wetOversampling.maxLatencySamples());

    // Until prepareToPlay, chunks are as long as the engines were built for.
    chunkLength = std::min (wetOversampling.getSettings().maxBlockLength, maximumChunkLength);
    sizeChunkBuffers();

    // A fresh instance runs at the oversampling its parameters show and reports that latency,
    // also when a host restores a state right after construction.
    oversamplingAttachments.configureFromParameters();
}

WavelithAudioProcessor::~WavelithAudioProcessor() = default;

//==============================================================================
const juce::String WavelithAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void WavelithAudioProcessor::setMaximumChunkLength (int frames) noexcept
{
    maximumChunkLength = (std::uint32_t) juce::jmax (1, frames);
}

void WavelithAudioProcessor::sizeChunkBuffers()
{
    conversionBuffer.setNumSamples (chunkLength);
    silentFrames.setNumChannels (4);
    silentFrames.setNumSamples (chunkLength);
}

void WavelithAudioProcessor::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    // Some hosts announce no block length at all; the engines need at least one frame.
    const auto blockLength = (std::uint32_t) juce::jmax (1, maximumExpectedSamplesPerBlock);
    chunkLength = std::min (blockLength, maximumChunkLength);
    sizeChunkBuffers();

    {
        const std::lock_guard<std::recursive_mutex> guard (oversamplingMutex);
        oversamplingSettings.maxBlockLength = chunkLength;

        for (auto* engine : { &wetOversampling, &dryOversampling })
            if (engine->getSettings().maxBlockLength != chunkLength)
                engine->setMaxBlockLength (chunkLength);
    }

    reset();

    // The LV2 wrapper prepares once, right after instantiating, when it already listens.
    announceParameterValues();
}

void WavelithAudioProcessor::releaseResources()
{
    // Everything the audio path holds is sized by the chunk, not by the host's block: small
    // enough to keep for the next prepareToPlay.
}

void WavelithAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processInChunks (buffer);
}

void WavelithAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processInChunks (buffer);
}

//==============================================================================
template <typename Sample>
void WavelithAudioProcessor::processInChunks (juce::AudioBuffer<Sample>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    // Hosts send empty blocks to deliver parameter changes; the engines need at least one frame.
    if (numSamples <= 0)
        return;

    const auto settings = readBlockSettings();
    BlockProgress progress;

    for (int start = 0; start < numSamples; start += (int) chunkLength)
    {
        const auto n = (std::uint32_t) juce::jmin ((int) chunkLength, numSamples - start);

        if constexpr (std::is_same_v<Sample, double>)
        {
            processChunk (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), n, settings, progress);
        }
        else
        {
            // Single precision goes through a conversion buffer, a chunk at a time.
            const auto numChannels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels(), 2);

            for (int c = 0; c < 2; ++c)
            {
                auto* destination = conversionBuffer.getChannel ((std::uint32_t) c);

                if (c < numChannels)
                    std::copy (buffer.getReadPointer (c, start), buffer.getReadPointer (c, start) + n, destination);
                else
                    std::fill (destination, destination + n, 0.0);
            }

            processChunk (conversionBuffer.getChannel (0), conversionBuffer.getChannel (1), n, settings, progress);

            for (int c = 0; c < numChannels; ++c)
            {
                const auto* source = conversionBuffer.getChannel ((std::uint32_t) c);
                auto* destination = buffer.getWritePointer (c, start);

                for (std::uint32_t i = 0; i < n; ++i)
                    destination[i] = (float) source[i];
            }
        }
    }

    if (progress.anyUpSampled)
        publishMeter();
}

int WavelithAudioProcessor::loadKnotTargets (bool always) noexcept
{
    const auto targets = parameters.spline->readTargets (always);

    if (targets.changed)
        shaper->setTargets (targets.set.slots.data(), targets.set.numSlots, targets.set.numFixed, targets.snap);

    return targets.set.numSlots;
}

WavelithAudioProcessor::BlockSettings WavelithAudioProcessor::readBlockSettings() noexcept
{
    BlockSettings settings;
    settings.midSide = parameters.midSide->get();
    settings.numActiveKnots = loadKnotTargets (false);

    // The bypass line only needs a history while there is a latency to keep bypassed audio in.
    settings.writeBypassHistory = getLatencySamples() > 0;

    const auto sampleRate = getSampleRate();
    settings.sampleRate = sampleRate;
    settings.removeDc = removeDc.isOn();
    const auto smoothingTime = 0.001 * (double) parameters.smoothingTime->get();
    const auto order = (double) wetOversampling.getSettings().order;
    settings.gainCoefficient = conversions.gainCoefficient.get (gainAlpha, { sampleRate, smoothingTime });
    const auto meterCoefficient = conversions.meterCoefficient.get (meterAlpha, { sampleRate });
    const auto knotCoefficient = conversions.knotCoefficient.get ([] (double rate, double time, double o)
                                                                  { return knotAlpha (rate, time, (int) o); },
                                                                  { sampleRate, smoothingTime, order });
    shaper->smoothingCoefficient = Double2 (knotCoefficient, knotCoefficient);

    double wetTargets[2], inputGainTargets[2], outputGainTargets[2], symmetry[2];

    for (int c = 0; c < 2; ++c)
    {
        wetTargets[c] = 0.01 * (double) parameters.wet.getChannel (c)->get();
        inputGainTargets[c] = conversions.inputGain[c].get (decibelsToGain, { (double) parameters.inputGain.getChannel (c)->get() });
        outputGainTargets[c] = conversions.outputGain[c].get (decibelsToGain, { (double) parameters.outputGain.getChannel (c)->get() });
        symmetry[c] = parameters.symmetry.getChannel (c).getValue() ? 1.0 : 0.0;
    }

    shaper->symmetryFlags = Double2 (symmetry[0], symmetry[1]);
    settings.inputGainTarget = Double2 (inputGainTargets[0], inputGainTargets[1]);
    settings.mix = outputMixer.startBlock (Double2 (wetTargets[0], wetTargets[1]),
                                           Double2 (outputGainTargets[0], outputGainTargets[1]),
                                           settings.inputGainTarget, settings.gainCoefficient, meterCoefficient);
    return settings;
}

void WavelithAudioProcessor::processChunk (double* ch0, double* ch1, std::uint32_t n, const BlockSettings& settings,
                                           BlockProgress& progress) noexcept
{
    silenceNonFinite (ch0, (int) n);
    silenceNonFinite (ch1, (int) n);

    const double* const channels[] = { ch0, ch1 };

    if (settings.writeBypassHistory)
        bypassDelay.write (channels, 2, (int) n);

    if (settings.midSide)
        encodeMidSide (ch0, ch1, n);

    // The minimum-phase path hands out its whole work buffer, so the engines are set to the
    // length at hand (within what prepareToPlay sized them for, so nothing is allocated).
    for (auto* engine : { &wetOversampling, &dryOversampling })
        if (engine->getSettings().maxBlockLength != n)
            engine->setMaxBlockLength (n);

    // The dry signal is the one after mid/side encoding and before the input gain: the dry
    // engine takes it before the gain is applied in place, and keeps what it needs of it.
    dryOversampling.upSample (channels, n);

    LaneSpan inputRange;
    rampGain (ch0, ch1, n, inputGainState, settings.inputGainTarget, settings.gainCoefficient, inputRange);
    inputSpan.widen (inputRange);

    const auto numUpSampled = wetOversampling.upSample (channels, n);

    if (! progress.anyUpSampled)
    {
        // The linear-phase converters give nothing until their filters are filled.
        if (numUpSampled == 0)
        {
            std::fill (ch0, ch0 + n, 0.0);
            std::fill (ch1, ch1 + n, 0.0);
            progress.framesBeforeFirstUpSampled += n;
            return;
        }

        progress.anyUpSampled = true;

        if (progress.framesBeforeFirstUpSampled > 0)
            mixSilentFrames (progress.framesBeforeFirstUpSampled, settings);
    }

    auto& upSampled = wetOversampling.upSampledOutput();

    if (settings.mix.mode != MixMode::fullyDry && settings.numActiveKnots >= 1)
        shaper->processBuffer (upSampled.getPair (0), upSampled.getNumFrames(), settings.numActiveKnots);

    wetOversampling.downSample (upSampled, n);
    dryOversampling.downSample (dryOversampling.upSampledOutput(), n);

    auto& wet = wetOversampling.downSampledOutput();
    auto& dry = dryOversampling.downSampledOutput();

    if (settings.mix.mode != MixMode::fullyDry)
        dcFilter.process (wet.getPair (0), n, settings.removeDc, settings.sampleRate, settings.gainCoefficient);

    outputMixer.mix (wet.getPair (0), dry.getPair (0), n, settings.mix);

    double* const output[] = { ch0, ch1 };
    (settings.mix.mode == MixMode::fullyDry ? dry : wet).deinterleave (output, 2, n);

    if (settings.midSide)
        decodeMidSide (ch0, ch1, n);
}

void WavelithAudioProcessor::mixSilentFrames (std::uint32_t numFrames, const BlockSettings& settings) noexcept
{
    // Frames of this block that went in before the filters had filled. Had the block reached the
    // engines in one piece, they would have come out as leading zeros and gone through the mix:
    // silence goes through it here, so that the glides and the meter move on by those frames
    // just the same. (Their output is silence already.)
    auto* wet = silentFrames.getPair (0);
    const auto* dry = silentFrames.getPair (1);

    for (std::uint32_t done = 0; done < numFrames;)
    {
        const auto n = std::min (numFrames - done, chunkLength);
        std::fill (wet, wet + 2 * (std::size_t) n, 0.0);

        if (settings.mix.mode != MixMode::fullyDry)
            dcFilter.process (wet, n, settings.removeDc, settings.sampleRate, settings.gainCoefficient);

        outputMixer.mix (wet, dry, n, settings.mix);
        done += n;
    }
}

void WavelithAudioProcessor::publishMeter() noexcept
{
    const auto& meter = outputMixer.getMeter();
    gainMeterDb[0].exchange ((float) meter.gainDb[0]);
    gainMeterDb[1].exchange ((float) meter.gainDb[1]);
}

bool WavelithAudioProcessor::supportsDoublePrecisionProcessing() const { return true; }
double WavelithAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool WavelithAudioProcessor::acceptsMidi() const { return false; }
bool WavelithAudioProcessor::producesMidi() const { return false; }
bool WavelithAudioProcessor::isMidiEffect() const { return false; }

void WavelithAudioProcessor::reset()
{
    loadKnotTargets (true);
    shaper->snapToTargets();

    double wet[2], inputGain[2], outputGain[2];

    for (int c = 0; c < 2; ++c)
    {
        wet[c] = 0.01 * (double) parameters.wet.getChannel (c)->get();
        inputGain[c] = decibelsToGain (parameters.inputGain.getChannel (c)->get());
        outputGain[c] = decibelsToGain (parameters.outputGain.getChannel (c)->get());
        gainMeterDb[c].store (0.0f);
    }

    inputGainState = Double2 (inputGain[0], inputGain[1]);
    outputMixer.reset (Double2 (wet[0], wet[1]), Double2 (outputGain[0], outputGain[1]));
    bypassDelay.clear();
    dcFilter.reset (removeDc.isOn());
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
    auto state = parameters.valueTreeState->copyState();

    if (const auto comparison = abComparison.createState(); comparison.isValid())
        state.appendChild (comparison, nullptr);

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

    // The inactive A/B set is ours to keep, not the parameter tree's.
    const auto comparison = state.getChildWithName (ABComparison::stateType);

    for (auto child = comparison; child.isValid(); child = state.getChildWithName (ABComparison::stateType))
        state.removeChild (child, nullptr);

    parameters.valueTreeState->replaceState (state);
    abComparison.restoreState (comparison);
    editHistory.clear();
    announceParameterValues();
    return true;
}

void WavelithAudioProcessor::announceParameterValues()
{
    // The framework's LV2 wrapper sends a host a patch:Set for a parameter only when the
    // parameter reports a change, and ignores patch:Get: a host that loads the plug-in or
    // restores a state would otherwise never learn the values that did not change. Listeners
    // of ours take a report of the unchanged value as a no-op (the value tree state passes it on
    // at most once, before its first change). Other formats ask for the values themselves.
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

//==============================================================================
bool WavelithAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty() || layouts.inputBuses.isEmpty())
        return false;

    return layouts.outputBuses.getReference (0).size() == 2
        && layouts.inputBuses.getReference (0).size() == 2;
}

} // namespace wavelith

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new wavelith::WavelithAudioProcessor();
}
