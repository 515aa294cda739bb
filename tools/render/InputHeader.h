#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace wavelith::render
{
/** What an input file's own chunk headers say, read before any sample reader sees the file.

    Both sample readers trust this walk, not their own, for where the audio lies and how much of
    it the file holds: so a file cut short or a chunk claiming more than the file is refused alike.
*/
struct InputHeader
{
    bool known = false;          // a WAV, Wave64, AIFF, FLAC or Ogg file
    bool isWav = false, isAiff = false, isBw64 = false;
    bool overruns = false;       // a chunk before the audio claims more than the file holds
    juce::int64 audioBytes = -1; // what the audio chunk claims, when the format has one (WAV, RF64, AIFF)
    juce::int64 audioChunk = -1, audioStart = -1, audioEnd = -1; // the audio chunk, where its samples start and where the file stops holding them
    juce::int64 ds64Start = -1;  // an RF64's ds64 chunk
    int formatTag = -1, channels = -1, bitsPerSample = -1; // a WAV's fmt chunk
    std::vector<juce::int64> unusedChunks; // where chunks no reader needs (metadata, markers) start
};

InputHeader readInputHeader (juce::InputStream& stream);
} // namespace wavelith::render
