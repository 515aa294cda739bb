/*
 * Builds the rows that a test can compare with a processor's parameters. Sixteen fixed rows come
 * first, then a loop appends ten rows for each of fifteen knots, which gives 166 in all. A row's
 * place in the vector is the expected parameter order. The vector is built anew on a call, so a
 * caller may change its copy.
 */
#pragma once

// The plug-in's host parameters as the tests expect them: every row written down from the
// parameter design (order, ID, kind, range, step, default), independently of the code that
// creates them.

#include <juce_core/juce_core.h>

#include <vector>

namespace wavelith::test
{
enum class ParameterKind { boolean, floating, choice };

// The rows are filled by position, so a new or moved field has to be matched in all of them; two
// swapped floats would still compile.
struct ExpectedParameter
{
    juce::String id;
    ParameterKind kind;
    float minimum;
    float maximum;
    float step;
    float defaultValue; // plain value; choice index for choices
};

inline std::vector<ExpectedParameter> expectedParameterTable()
{
    using K = ParameterKind;

    // Rows with range 0 to 1 and step 1 have the kind floating here, apart from Mid-Side. The
    // choice's maximum is its last index, so 5 means six choices.
    std::vector<ExpectedParameter> table {
        { "Mid-Side", K::boolean, 0.0f, 1.0f, 1.0f, 0.0f },
        { "Smoothing-Time", K::floating, 0.0f, 500.0f, 1.0f, 50.0f },
        { "Oversampling", K::choice, 0.0f, 5.0f, 1.0f, 0.0f },
        { "Linear-Phase-Oversampling", K::floating, 0.0f, 1.0f, 1.0f, 0.0f },
        { "Symmetry_is_linked", K::floating, 0.0f, 1.0f, 1.0f, 1.0f },
        { "Symmetry_ch0", K::floating, 0.0f, 1.0f, 1.0f, 1.0f },
        { "Symmetry_ch1", K::floating, 0.0f, 1.0f, 1.0f, 1.0f },
        { "Wet_is_linked", K::floating, 0.0f, 1.0f, 1.0f, 1.0f },
        { "Wet_ch0", K::floating, 0.0f, 100.0f, 1.0f, 100.0f },
        { "Wet_ch1", K::floating, 0.0f, 100.0f, 1.0f, 100.0f },
        { "Input-Gain_is_linked", K::floating, 0.0f, 1.0f, 1.0f, 1.0f },
        { "Input-Gain_ch0", K::floating, -48.0f, 48.0f, 0.01f, 0.0f },
        { "Input-Gain_ch1", K::floating, -48.0f, 48.0f, 0.01f, 0.0f },
        { "Output-Gain_is_linked", K::floating, 0.0f, 1.0f, 1.0f, 1.0f },
        { "Output-Gain_ch0", K::floating, -48.0f, 48.0f, 0.01f, 0.0f },
        { "Output-Gain_ch1", K::floating, -48.0f, 48.0f, 0.01f, 0.0f },
    };

    // Knot n: default position -2 + n/4 on the identity line; only knots 8, 10 and 12 enabled.
    const float defaultPositions[15] = { -1.75f, -1.5f, -1.25f, -1.0f, -0.75f, -0.5f, -0.25f, 0.0f,
                                         0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f };

    for (int n = 1; n <= 15; ++n)
    {
        const auto knot = "_k" + juce::String (n);
        const auto enabled = (n == 8 || n == 10 || n == 12) ? 1.0f : 0.0f;
        // Knots count from 1 and the array from 0: knot 10 reads entry 9, which is 0.5.
        const auto position = defaultPositions[n - 1];

        table.push_back ({ "enabled" + knot, K::floating, 0.0f, 1.0f, 1.0f, enabled });
        table.push_back ({ "linked" + knot, K::floating, 0.0f, 1.0f, 1.0f, 1.0f });

        for (const char* channel : { "_ch0", "_ch1" })
        {
            // X and Y share the position, which puts the knot on the identity line, and both
            // channels start out equal.
            table.push_back ({ "X" + knot + channel, K::floating, -2.0f, 2.0f, 0.0001f, position });
            table.push_back ({ "Y" + knot + channel, K::floating, -2.0f, 2.0f, 0.0001f, position });
            table.push_back ({ "Tangent" + knot + channel, K::floating, -20.0f, 20.0f, 0.01f, 1.0f });
            table.push_back ({ "Smoothness" + knot + channel, K::floating, 0.0f, 1.0f, 0.01f, 1.0f });
        }
    }

    return table;
}
} // namespace wavelith::test
