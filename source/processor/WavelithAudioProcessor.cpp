#include "processor/WavelithAudioProcessor.h"

#include "editor/WavelithAudioProcessorEditor.h"
#include "processor/StateBlock.h"

WavelithAudioProcessor::WavelithAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this)
{
    // The look is designed at 125 % of the size the editor shows it at.
    lookAndFeel.fontSize *= 0.8f;
    lookAndFeel.textBoxFontSize *= 0.8f;
    lookAndFeel.rotaryInset *= 0.8f;

    for (auto& value : gainMeterDb)
        value.store (0.0f);

    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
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
    return "Wavelith 1.2";
}

void WavelithAudioProcessor::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    conversionBuffer = juce::AudioBuffer<double> (2, maximumExpectedSamplesPerBlock);
    reset();
}

void WavelithAudioProcessor::releaseResources()
{
    conversionBuffer = juce::AudioBuffer<double>();
}

void WavelithAudioProcessor::processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&)
{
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
    for (auto& value : gainMeterDb)
        value.store (0.0f);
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
    const auto xml = wavelith::parseStateBlock (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.valueTreeState->state.getType()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    wavelith::sanitiseLoadedState (state);
    parameters.valueTreeState->replaceState (state);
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
