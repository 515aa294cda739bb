#pragma once

#include "presets/Preset.h"

#include <optional>

namespace wavelith
{
//==============================================================================
/**
    The preset file: one human-readable XML document per preset, meant to be shared, edited by
    hand and read by later versions.

    @code
    <?xml version="1.0" encoding="UTF-8"?>
    <WAVELITH-PRESET version="1" name="Tape Soft Clip" category="Saturation" removeDc="0">
      <PARAM id="Input-Gain_ch0" value="8"/>
      ...
    </WAVELITH-PRESET>
    @endcode

    Reading refuses, with a message saying why, anything that is not such a document: text that
    is not XML or is cut short, another root element, a missing or unusable format version, a
    parameter without an ID or with a value that is not a finite number. Elements it does not
    know are skipped; when an ID appears twice the first counts. Which IDs exist and what their
    ranges are is for the code that applies the preset.
*/
struct PresetFile
{
    /** The root element's tag. */
    static const juce::String rootTag;

    /** The format version this code writes; it reads files of any version from 1 up. */
    static constexpr int formatVersion = 1;

    /** How preset files end. */
    static const juce::String fileExtension;

    /** The largest file read, far above any preset (which is a few kilobytes). */
    static constexpr juce::int64 maxFileSize = 1 << 20;

    //==============================================================================
    /** The document for a preset. */
    static std::unique_ptr<juce::XmlElement> toXml (const Preset& preset);

    /** The preset in a document's text, or nothing with the reason in `error`. */
    static std::optional<Preset> fromText (const juce::String& text, juce::String& error);

    /** The preset in raw bytes (a file's contents), or nothing with the reason in `error`. */
    static std::optional<Preset> fromBytes (const void* data, size_t size, juce::String& error);

    /** Reads a preset file, or gives nothing with the reason in `error`. */
    static std::optional<Preset> load (const juce::File& file, juce::String& error);

    /** Writes the preset to `file`, replacing what is there only when `overwrite` is set.

        @returns false with the reason in `error` when the file exists (and may not be
                 replaced) or cannot be written
    */
    static bool save (const Preset& preset, const juce::File& file, bool overwrite, juce::String& error);
};
} // namespace wavelith
