#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace wavelith::lv2
{
/** The data of the host's feature with the given URI, or nullptr when the host offers none. */
inline const void* findLv2Feature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;

    return nullptr;
}
} // namespace wavelith::lv2
