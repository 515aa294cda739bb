#pragma once

#include "presets/Preset.h"

#include <vector>

namespace wavelith
{
//==============================================================================
/**
    The presets built into the plug-in, in categories: the classic curves musicians reach for,
    each at gains that keep pink noise at -18 dBFS about as loud as it came in.

    They are generated from one table of knots and gains in FactoryPresets.cpp; every knot is
    linked, so both channels share the curve. "Init" is the plug-in's default state.
*/
struct FactoryPresets
{
    /** Every factory preset, in menu order (grouped by category). */
    static const std::vector<Preset>& getAll();

    /** The preset with this name, compared without regard to case, or null. */
    static const Preset* find (const juce::String& name);

    /** The clean default: every parameter at its default. */
    static const Preset& getInit();
};
} // namespace wavelith
