// The LV2 entry points: the plug-in (Lv2Plugin) and its editor (Lv2Ui), by URI.

#include "lv2/Lv2Plugin.h"
#include "lv2/Lv2Ui.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>

using wavelith::lv2::Lv2Plugin;
using wavelith::lv2::Lv2Ui;

namespace
{
// Stands before uiUri, which is built from it: the two are initialised at load time, in the order
// they are written.
const auto pluginUri = juce::String (JucePlugin_LV2URI);
const auto uiUri = pluginUri + ":UI";

// The host keeps the pointer that instantiation returned as an opaque handle and hands it back
// with its calls, so the cast returns to exactly the type it left.
Lv2Plugin* plugin (LV2_Handle handle) { return static_cast<Lv2Plugin*> (handle); }
Lv2Ui* ui (LV2UI_Handle handle) { return static_cast<Lv2Ui*> (handle); }

const LV2_State_Interface stateInterface {
    [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    { return plugin (h)->save (store, state); },
    [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    { return plugin (h)->restore (retrieve, state); }
};

const LV2_Descriptor descriptor {
    JucePlugin_LV2URI,
    [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
    {
        // The host calls through a C interface, so an exception must not travel out of here; a
        // null handle tells the host that instantiation failed, just as create's own nullptr for a
        // bad sample rate does.
        try
        {
            return Lv2Plugin::create (rate, features);
        }
        catch (const std::exception&)
        {
            return nullptr;
        }
    },
    [] (LV2_Handle h, uint32_t port, void* data) { plugin (h)->connectPort (port, data); },
    [] (LV2_Handle h) { plugin (h)->activate(); },
    [] (LV2_Handle h, uint32_t frames) { plugin (h)->run (frames); },
    [] (LV2_Handle h) { plugin (h)->deactivate(); },
    [] (LV2_Handle h) { delete plugin (h); },
    [] (const char* uri) -> const void*
    { return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr; }
};

const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle h) { return ui (h)->idle(); } };
// The first member stays null because the host passes the editor's own handle as the first
// argument, and ui() casts that one back.
const LV2UI_Resize resizeInterface { nullptr, [] (LV2UI_Feature_Handle h, int width, int height) { return ui (h)->resize (width, height); } };

const LV2UI_Descriptor uiDescriptor {
    nullptr, // set below: the URI is made at run time
    [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
        LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
    {
        try
        {
            return Lv2Ui::create (write, controller, widget, features);
        }
        catch (const std::exception&)
        {
            return nullptr;
        }
    },
    [] (LV2UI_Handle h) { delete ui (h); },
    [] (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    { ui (h)->portEvent (port, size, format, buffer); },
    [] (const char* uri) -> const void*
    {
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;

        return std::strcmp (uri, LV2_UI__resize) == 0 ? &resizeInterface : nullptr;
    }
};
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // A host counts up from 0 until it gets null, so index 1 ends its search after the single
    // plug-in.
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // Static, and ahead of withUri, because the descriptor only keeps a pointer to these
    // characters: the host may read the URI long after this call has returned.
    static const auto uri = uiUri.toStdString();
    static const LV2UI_Descriptor withUri = [&]
    {
        auto d = uiDescriptor;
        d.URI = uri.c_str();
        return d;
    }();

    return index == 0 ? &withUri : nullptr;
}
