#pragma once

// The few places where JUCE 7 (Debian's package) and JUCE 8 need different spellings. Everything
// else in the code base is written against the API both versions share.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#if JUCE_LINUX || JUCE_BSD
// The framework's hook that runs the callback it keeps for a file descriptor: not in its module
// headers, and JUCE 8 renamed the file.
 #if JUCE_MAJOR_VERSION >= 8
  #include <juce_events/native/juce_EventLoopInternal_linux.h>
 #else
  #include <juce_events/native/juce_linux_EventLoopInternal.h>
 #endif
#endif

#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
 #define WAVELITH_HAS_MESSAGE_WAIT 1
// The framework's own wait for the next system message: not in its headers, and JUCE 8 moved it
// into juce::detail.
namespace juce
{
 #if JUCE_MAJOR_VERSION >= 8
namespace detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
 #else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
 #endif
} // namespace juce
#else
 #define WAVELITH_HAS_MESSAGE_WAIT 0
#endif

namespace wavelith::compat
{
#if WAVELITH_HAS_MESSAGE_WAIT
/** Sleeps until a message arrives and dispatches it, as a host's event loop does. The public
    runDispatchLoopUntil polls a millisecond at a time instead, which alone costs more than an idle
    editor, so the paint benchmark measures with this; nothing else should need it.
*/
inline void waitForAndDispatchMessage()
{
   #if JUCE_MAJOR_VERSION >= 8
    juce::detail::dispatchNextMessageOnSystemQueue (false);
   #else
    juce::dispatchNextMessageOnSystemQueue (false);
   #endif
}
#endif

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

/** A writer of the given format onto a stream, or null when the format refuses the settings.

    On success the writer owns the stream and `stream` is left empty; on failure `stream` keeps
    it, as JUCE 8's createWriterFor does (JUCE 7's takes a raw pointer and deprecation follows).
*/
inline std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format,
                                                              std::unique_ptr<juce::OutputStream>& stream,
                                                              double sampleRate, int numChannels, int bitsPerSample)
{
   #if JUCE_MAJOR_VERSION >= 8
    return format.createWriterFor (stream, juce::AudioFormatWriterOptions{}.withSampleRate (sampleRate)
                                                                           .withNumChannels (numChannels)
                                                                           .withBitsPerSample (bitsPerSample));
   #else
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                                             bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release();

    return writer;
   #endif
}

/** Heap allocations the framework's VST3 wrapper makes in each process() call with a stereo
    input bus. JUCE 7.0.5 copies each input bus's channel mapping there, a std::vector of its
    channel indices (juce_VST3Common.h, ClientBufferMapperData::setUpInputChannels: `const auto
    mapping = map[busIndex]`); JUCE 8 takes a reference. Nothing a plug-in sets avoids it.
*/
constexpr int vst3WrapperAllocationsPerProcess = JUCE_MAJOR_VERSION >= 8 ? 0 : 1;
} // namespace wavelith::compat
