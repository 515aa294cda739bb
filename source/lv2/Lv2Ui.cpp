/*
 * Connects the plug-in's editor with an LV2 host across two threads. Host values enter through
 * portEvent, wait in one queue and are applied by handleAsyncUpdate on the message thread; editor
 * changes arrive as listener calls, wait in a second queue and leave in idle. One mutex guards
 * both queues and hostValues, the record of what the host knows, which stops a value from bouncing
 * back and forth. The mutex is not recursive, so it must not be held while parameters or host
 * functions are called.
 */
#include "lv2/Lv2Ui.h"

#include "lv2/Lv2Features.h"

#include <lv2/instance-access/instance-access.h>

#include <cmath>
#include <limits>

namespace wavelith::lv2
{
Lv2Ui* Lv2Ui::create (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                      const LV2_Feature* const* features)
{
    auto* instance = const_cast<void*> (findLv2Feature (features, LV2_INSTANCE_ACCESS_URI));
    auto* parent = const_cast<void*> (findLv2Feature (features, LV2_UI__parent));

    // Resize and touch may be missing, but these four may not.
    if (instance == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
        return nullptr;

    auto* ui = new Lv2Ui (*static_cast<Lv2Plugin*> (instance), write, controller, parent,
                          static_cast<const LV2UI_Resize*> (findLv2Feature (features, LV2_UI__resize)),
                          static_cast<const LV2UI_Touch*> (findLv2Feature (features, LV2_UI__touch)));
    *widget = ui->editor != nullptr ? (LV2UI_Widget) ui->editor->getWindowHandle() : nullptr;
    return ui;
}

Lv2Ui::Lv2Ui (Lv2Plugin& pluginToUse, LV2UI_Write_Function writeToUse, LV2UI_Controller controllerToUse, void* parent,
              const LV2UI_Resize* hostResizeToUse, const LV2UI_Touch* touchToUse)
    : plugin (pluginToUse), write (writeToUse), controller (controllerToUse), hostResize (hostResizeToUse), touch (touchToUse)
{
    // NaN equals nothing, so a port's first value always passes the comparison in portEvent. The
    // vector is sized before the listener is added because the callbacks index it.
    hostValues.assign (plugin.getLayout().getNumControls(), std::numeric_limits<float>::quiet_NaN());

    Lv2MessageThread::callAndWait ([this, parent]
    {
        auto& processor = plugin.getProcessor();
        editor.reset (processor.createEditorIfNeeded());

        if (editor == nullptr)
            return;

        // Set before the window is made, so that it is created without transparency.
        editor->setOpaque (true);
        editor->addToDesktop (0, parent);
        editor->setVisible (true);
        // Listening starts last, so the set-up itself queues nothing; the first size is sent
        // directly below.
        editor->addComponentListener (this);
        processor.addListener (this);
    });

    if (editor != nullptr && hostResize != nullptr)
        hostResize->ui_resize (hostResize->handle, editor->getWidth(), editor->getHeight());
}

Lv2Ui::~Lv2Ui()
{
    // On the message thread no update can be running while the pending one is cancelled. The
    // processor must hear of the editor's end before it is deleted, since it keeps a pointer to
    // its active editor.
    Lv2MessageThread::callAndWait ([this]
    {
        cancelPendingUpdate();
        auto& processor = plugin.getProcessor();
        processor.removeListener (this);

        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    });
}

//==============================================================================
void Lv2Ui::portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    // Format 0 is a plain float. Ports from the audio inputs onwards have no parameter and are
    // ignored.
    if (format != 0 || size != sizeof (float) || buffer == nullptr || port >= plugin.getLayout().getNumControls())
        return;

    const auto value = *static_cast<const float*> (buffer);

    if (std::isnan (value))
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);

        // Drops values already known, such as a host's echo of a write from idle.
        if (value == hostValues[port])
            return;

        // isFirst has to be worked out before the next line overwrites the NaN.
        incoming.push_back ({ port, value, std::isnan (hostValues[port]) });
        hostValues[port] = value;
    }

    triggerAsyncUpdate();
}

void Lv2Ui::handleAsyncUpdate()
{
    std::vector<Incoming> changes;

    {
        // Swapping frees the lock before the loop: setValueNotifyingHost calls
        // audioProcessorParameterChanged, which takes the same lock and would otherwise deadlock.
        const std::lock_guard<std::mutex> guard (lock);
        changes.swap (incoming);
    }

    for (const auto& change : changes)
    {
        const auto& port = plugin.getLayout().controls[change.port];

        // The values a host shows when the editor opens are its picture of the plug-in, which a
        // restored state may have left behind (a session saved before the parameters were ports
        // holds none): the plug-in's own value stands, and the host is told it.
        if (change.isFirst)
        {
            if (const auto ours = port.getPortValue(); ours != change.value)
            {
                const std::lock_guard<std::mutex> guard (lock);
                hostValues[change.port] = ours;
                outgoing.push_back ({ Write::Kind::value, change.port, ours });
            }

            continue;
        }

        // The host now has this value, so the change is not sent back (audioProcessorParameterChanged).
        if (const auto normalised = port.toNormalised (change.value); port.parameter->getValue() != normalised)
            port.parameter->setValueNotifyingHost (normalised);
    }
}

int Lv2Ui::idle()
{
    std::vector<Write> writes;

    {
        // The host may call portEvent from inside a write, so its functions run with the lock
        // released. The queue's order is kept, which leaves a drag's values between its grab and
        // release.
        const std::lock_guard<std::mutex> guard (lock);
        writes.swap (outgoing);
    }

    for (const auto& w : writes)
    {
        if (w.kind == Write::Kind::value)
            write (controller, w.port, sizeof (float), 0, &w.value);
        else if (w.kind == Write::Kind::size)
            hostResize->ui_resize (hostResize->handle, (int) w.port, (int) w.value);
        else if (touch != nullptr)
            touch->touch (touch->handle, w.port, w.kind == Write::Kind::grab);
    }

    return 0;
}

int Lv2Ui::resize (int width, int height)
{
    Lv2MessageThread::callAndWait ([this, width, height]
    {
        if (editor == nullptr)
            return;

        // Keeps componentMovedOrResized from reporting this change. If the host asks for 900 by
        // 500 and the editor settles at 800 by 500, only the size queued below goes out.
        const juce::ScopedValueSetter<bool> fromHost (hostRequestedResize, true);

        if (auto* constrainer = editor->getConstrainer())
            constrainer->setBoundsForComponent (editor.get(), { 0, 0, width, height }, false, false, true, true);
        else
            editor->setSize (width, height);

        // The editor keeps its proportions and limits: the host learns the size it took.
        if (hostResize != nullptr && (editor->getWidth() != width || editor->getHeight() != height))
        {
            const std::lock_guard<std::mutex> guard (lock);
            outgoing.push_back ({ Write::Kind::size, (std::uint32_t) editor->getWidth(), (float) editor->getHeight() });
        }
    });

    return 0;
}

//==============================================================================
void Lv2Ui::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    const auto& controls = plugin.getLayout().controls;

    if (index < 0 || (size_t) index >= controls.size())
        return;

    // Read from the parameter, because the callback's own value is normalised.
    const auto value = controls[(size_t) index].getPortValue();
    const bool fromHost = juce::MessageManager::getInstance()->isThisTheMessageThread() && plugin.isAnnouncingPortValues();
    const std::lock_guard<std::mutex> guard (lock);

    // A host value applied unchanged stops here. If the host sends 2.6 to a choice and the
    // parameter moves to 3, the two differ, so 3 is recorded and sent back.
    if (value == hostValues[(size_t) index])
        return;

    hostValues[(size_t) index] = value;

    if (! fromHost)
        outgoing.push_back ({ Write::Kind::value, (std::uint32_t) index, value });
}

void Lv2Ui::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // Gestures share the queue with the values, so their order is kept.
    const std::lock_guard<std::mutex> guard (lock);
    outgoing.push_back ({ Write::Kind::grab, (std::uint32_t) index, 0.0f });
}

void Lv2Ui::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    const std::lock_guard<std::mutex> guard (lock);
    outgoing.push_back ({ Write::Kind::release, (std::uint32_t) index, 0.0f });
}

void Lv2Ui::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Reports only sizes the host did not ask for, such as a drag of the editor's corner.
    if (wasResized && ! hostRequestedResize && hostResize != nullptr && editor != nullptr)
    {
        const std::lock_guard<std::mutex> guard (lock);
        outgoing.push_back ({ Write::Kind::size, (std::uint32_t) editor->getWidth(), (float) editor->getHeight() });
    }
}
} // namespace wavelith::lv2
