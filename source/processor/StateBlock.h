#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace wavelith
{
/**
    Reads the XML of a saved state from the framework's binary envelope ("VC2!", a length, the
    text, a zero byte), as AudioProcessor::getXmlFromBinary does, but safe for any bytes a host may
    hand over.

    The envelope is accepted when the block is longer than 8 bytes and no longer than
    maxStateBytes, starts with the magic number and gives a positive length; min (length, size - 8) bytes of text are then parsed. Unlike the
    framework's reader it never looks past the given size (the framework's UTF-8 decoding reads
    the bytes after a truncated multi-byte sequence), refuses text that is not valid UTF-8, and
    refuses what the framework's XML parser mishandles and no saved state contains: elements
    nested deeper than maxStateNesting (the recursive parser would exhaust the stack) and
    processing instructions after the XML declaration (one followed by text inside an element
    makes the parser loop forever).

    @returns the parsed element, or null when the block is not a well-formed state envelope
*/
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

/** Parses XML text from outside (a saved state's text, a preset file) with the same guards as
    parseStateBlock: valid UTF-8 only, no deeper nesting than maxStateNesting, no processing
    instruction after the declaration; never reads past `length` bytes.

    @returns the parsed element, or null when the text is refused or is not well-formed XML
*/
std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* text, size_t length);

/** Makes a loaded tree one the framework handles consistently, before it replaces the state:

    - A repeated attribute (`value="1" value="2"`) becomes one property holding the first value,
      the one the framework reads; the framework would otherwise keep both, write the current
      value into the first only, and so save a state that loads back differently.
    - A "PARAM" child's "value" that reads as not-a-number ("nan") is removed, so that the
      parameter takes its default: the framework would store the NaN in the parameter and hand
      it to the audio path.

    Every other value is left to the framework, which clamps it to the parameter's range.
*/
void sanitiseLoadedState (juce::ValueTree& state);

/** The deepest element nesting parseStateBlock accepts; our own states nest two levels deep. */
constexpr int maxStateNesting = 64;

/** The largest saved state parseStateBlock accepts, and the renderer reads: 1 MiB. Our largest
    state (both A/B sets, every value at full length, a long preset name) is under 30 KB; a
    block of 1 MiB parses in milliseconds, where one of 68 MB took 1.1 GB.
*/
constexpr int maxStateBytes = 1 << 20;
} // namespace wavelith
