#pragma once

#include "lv2/Lv2Plugin.h"

#include <lv2/ui/ui.h>

#include <mutex>
#include <vector>

namespace wavelith::lv2
{
//==============================================================================
/**
    The editor as an LV2 UI, embedded in the host's X11 window (ui:parent) and sharing the
    instance it edits (instance-access).

    The editor works on the processor as in every format. What it changes (knobs, knot drags,
    presets, undo, A/B) goes to the host as control-port writes, bracketed by ui:touch where the
    host offers it, so one drag is one gesture. The host's own changes arrive through
    portEvent() and are applied to the parameters the editor shows. The values a host tells
    when the editor opens do not overrule the plug-in's (after a restore they may be stale):
    where they differ, the host is sent the plug-in's.

    The editor lives on the framework's message thread (Lv2MessageThread); the host calls the UI
    on a thread of its own, and the writes wait for its idle call, since a UI may write to the
    host only from the host's UI thread.
*/
class Lv2Ui : private juce::AudioProcessorListener,
              private juce::ComponentListener,
              private juce::AsyncUpdater
{
public:
    /** @returns nullptr without an instance to share or a parent window */
    static Lv2Ui* create (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                          const LV2_Feature* const* features);

    ~Lv2Ui() override;

    /** A control port's new value, from the host. */
    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);

    /** Sends the editor's changes to the host; the host's UI thread calls it regularly. */
    int idle();

    /** The host's window changed size. */
    int resize (int width, int height);

private:
    Lv2Ui (Lv2Plugin& plugin, LV2UI_Write_Function write, LV2UI_Controller controller, void* parent,
           const LV2UI_Resize* hostResize, const LV2UI_Touch* touch);

    struct Write
    {
        enum class Kind { value, grab, release, size } kind;
        std::uint32_t port;  // the width for a size
        float value;         // the height for a size
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void handleAsyncUpdate() override;

    Lv2Plugin& plugin;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    const LV2UI_Touch* touch;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool hostRequestedResize = false;

    std::mutex lock;
    std::vector<Write> outgoing;                              // to the host, at the next idle
    struct Incoming
    {
        std::uint32_t port;
        float value;
        bool isFirst; // the first value the host tells of this port
    };

    std::vector<Incoming> incoming;  // from the host, for the message thread
    std::vector<float> hostValues;   // each port's value as the host has it; NaN until it tells


    JUCE_DECLARE_NON_COPYABLE (Lv2Ui)
};
} // namespace wavelith::lv2
