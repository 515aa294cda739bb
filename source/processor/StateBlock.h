#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace wavelith
{
/**
    Reads the XML of a saved state from the framework's binary envelope ("VC2!", a length, the
    text, a zero byte), as AudioProcessor::getXmlFromBinary does, but safe for any bytes a host may
    hand over.

    The envelope is accepted when the block is longer than 8 bytes, starts with the magic number
    and gives a positive length; min (length, size - 8) bytes of text are then parsed. Unlike the
    framework's reader it never looks past the given size (the framework's UTF-8 decoding reads
    the bytes after a truncated multi-byte sequence), refuses text that is not valid UTF-8 and
    refuses elements nested deeper than any saved state can be, which would otherwise exhaust the
    stack of the recursive XML parser.

    @returns the parsed element, or null when the block is not a well-formed state envelope
*/
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

/** Removes every "value" of a "PARAM" child that reads as not-a-number ("nan"), so that the
    parameter takes its default: the framework would store the NaN in the parameter and hand it
    to the audio path. Every other value is left to the framework, which clamps it to its range.
*/
void dropNaNParameterValues (juce::ValueTree& state);

/** The deepest element nesting parseStateBlock accepts; our own states nest two levels deep. */
constexpr int maxStateNesting = 64;
} // namespace wavelith
