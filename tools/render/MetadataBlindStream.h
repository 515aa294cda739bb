#pragma once

#include "render/InputHeader.h"

namespace wavelith::render
{
/** An input file as the framework's WAV and AIFF readers are shown it where libsndfile is not
    available: every chunk the renderer has no use for is renamed JUNK, which they skip, and the
    file ends where its samples do, with the whole file's size (RIFF, FORM, ds64) saying so.
    Their metadata parsers (XML, markers, cue lists) hang, overflow their stack or read past their
    buffers on hostile chunks; this way they never run, and a wrong outer size (which the readers
    trust and libsndfile does not) reads alike. A BW64 file is shown as the RF64 it is laid out like.
*/
class MetadataBlindStream final : public juce::InputStream
{
public:
    MetadataBlindStream (std::unique_ptr<juce::InputStream> source, const InputHeader& header);

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destination, int maxBytes) override;

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<juce::int64> renamed;
    juce::int64 length, position = 0;
    struct Patch { juce::int64 at; char bytes[8]; int size; };
    std::vector<Patch> patches; // the outer sizes and the BW64 tag, as shown
};
} // namespace wavelith::render
