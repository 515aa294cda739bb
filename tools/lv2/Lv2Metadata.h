#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelith::lv2
{
/**
    Mends the metadata that the framework's LV2 helper writes into a bundle (dsp.ttl and ui.ttl),
    where that helper misleads hosts:

    - Every parameter's block is rewritten from the parameter itself: switches take the value
      type atom:Bool and the choice atom:Int (hosts draw a checkbox or a stepped control from the
      type), and their scale points are plain values of their own range ("8x" is 3, not 0.6).
      Port properties (lv2:toggled, lv2:enumeration) are dropped from parameters: they apply to
      ports only.
    - The plug-in says that it is a distortion, and its maintainer's address is a mailto: URI.
    - ui.ttl lists ui:noUserResize (a feature) no longer as extension data, and opts:interface
      (extension data) no longer as a feature.

    Running it on a bundle it has mended already changes nothing.

    @returns an error when a file cannot be read or written, or when a parameter block and the
             processor's parameters do not match one to one
*/
juce::Result mendBundleMetadata (const juce::File& bundle, juce::AudioProcessor& processor);

/** The text of one parameter's block ("plug:<id>" and its statements) as it should read. */
juce::String describeParameter (const juce::RangedAudioParameter& parameter);
} // namespace wavelith::lv2
