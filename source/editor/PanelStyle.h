#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelith
{
//==============================================================================
/**
    How the editor's framed panels look: a fill, an outline and a line under every row.

    A value type: each panel keeps its own copy, and the editor hands the same style to all of
    them so that neighbouring outlines match.
*/
struct PanelStyle
{
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour lineColour { 0xffffffff };
    bool drawRowLines = true;

    /** Horizontal inset of the name labels and sliders inside a panel, in pixels. */
    float inset = 8.0f;

    /** Paints a panel of the given size: three rows, or four with a link row. The row lines
        are the bottoms of rectangles that share the frame's top and sides.
    */
    void paint (juce::Graphics& g, int width, int height, bool hasLinkRow) const;
};

} // namespace wavelith
