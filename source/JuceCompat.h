#pragma once

// The few places where JUCE 7 (Debian's package) and JUCE 8 need different spellings. Everything
// else in the code base is written against the API both versions share.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelith::compat
{
/** A font of the given height and style flags (juce::Font::plain, bold, ...).

    JUCE 8 deprecates the Font (height, style) constructors in favour of FontOptions, which JUCE 7
    lacks.
*/
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, styleFlags));
   #else
    return juce::Font (height, styleFlags);
   #endif
}

/** Registers the plug-in formats this build can host with a format manager. */
inline void addDefaultFormats (juce::AudioPluginFormatManager& manager)
{
   #if JUCE_MAJOR_VERSION >= 8
    juce::addDefaultFormatsToManager (manager);
   #else
    manager.addDefaultFormats();
   #endif
}
} // namespace wavelith::compat
