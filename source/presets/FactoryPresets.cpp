#include "presets/FactoryPresets.h"

#include "parameters/Parameters.h"

namespace wavelith
{
namespace
{
struct Knot
{
    float x, y, tangent, smoothness;
};

// One row per preset. Symmetric curves are drawn for x >= 0 only (the shaper mirrors them);
// beyond the last knot a curve follows that knot's tangent, so the clippers end on a flat one.
// Smoothness 0 draws straight segments, 1 the full cubic through the tangents. The output gain
// is what brings pink noise at -18 dBFS back to its own level (FactoryPresetTest measures it).
struct Row
{
    const char* category;
    const char* name;
    bool symmetric;
    float inputGainDb, outputGainDb, wetPercent;
    bool removeDc;
    std::vector<Knot> knots; // empty: the default curve
};

const std::vector<Row>& table()
{
    static const std::vector<Row> rows {
        { "Basic", "Init", true, 0.0f, 0.0f, 100.0f, false, {} },

        // tanh-like: the Hermite tangents are the slopes of tanh at the knots.
        { "Saturation", "Gentle Saturation", true, 3.0f, -2.73f, 100.0f, false,
          { { 0.0f, 0.0f, 1.0f, 1.0f }, { 0.5f, 0.462f, 0.786f, 1.0f }, { 1.0f, 0.762f, 0.42f, 1.0f }, { 2.0f, 0.964f, 0.0f, 1.0f } } },
        { "Saturation", "Tape Soft Clip", true, 8.0f, -8.02f, 100.0f, false,
          { { 0.0f, 0.0f, 1.1f, 1.0f }, { 0.4f, 0.42f, 0.85f, 1.0f }, { 0.8f, 0.68f, 0.35f, 1.0f }, { 1.4f, 0.8f, 0.05f, 1.0f }, { 2.0f, 0.81f, 0.0f, 1.0f } } },
        // The positive half bends earlier than the negative: even harmonics, and some DC.
        { "Saturation", "Warm Tube", false, 6.0f, -5.12f, 100.0f, true,
          { { -2.0f, -1.1f, 0.05f, 1.0f }, { -1.0f, -0.86f, 0.45f, 1.0f }, { -0.4f, -0.39f, 0.92f, 1.0f }, { 0.0f, 0.0f, 1.0f, 1.0f },
            { 0.4f, 0.35f, 0.68f, 1.0f }, { 1.0f, 0.64f, 0.3f, 1.0f }, { 2.0f, 0.8f, 0.02f, 1.0f } } },

        { "Clipping", "Hard Clip", true, 6.0f, -5.67f, 100.0f, false,
          { { 0.0f, 0.0f, 1.0f, 0.0f }, { 0.5f, 0.5f, 0.0f, 0.0f }, { 2.0f, 0.5f, 0.0f, 0.0f } } },
        { "Clipping", "Diode Clip", true, 6.0f, -5.61f, 100.0f, false,
          { { 0.0f, 0.0f, 1.0f, 1.0f }, { 0.4f, 0.39f, 0.85f, 1.0f }, { 0.62f, 0.52f, 0.2f, 1.0f }, { 2.0f, 0.62f, 0.02f, 1.0f } } },
        { "Clipping", "Asymmetric Diode", false, 6.0f, -5.29f, 100.0f, true,
          { { -2.0f, -0.9f, 0.02f, 1.0f }, { -0.7f, -0.66f, 0.5f, 1.0f }, { 0.0f, 0.0f, 1.0f, 1.0f },
            { 0.3f, 0.28f, 0.6f, 1.0f }, { 0.5f, 0.36f, 0.05f, 1.0f }, { 2.0f, 0.38f, 0.0f, 1.0f } } },
        { "Clipping", "Fuzz", true, 18.0f, -10.54f, 100.0f, false,
          { { 0.0f, 0.0f, 3.0f, 1.0f }, { 0.15f, 0.35f, 0.6f, 1.0f }, { 0.5f, 0.45f, 0.0f, 1.0f }, { 2.0f, 0.46f, 0.0f, 1.0f } } },

        // Nothing passes below 0.05; above it the line goes on with slope 1.
        { "Shaping", "Crossover", true, 0.0f, 2.97f, 100.0f, false,
          { { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.05f, 0.0f, 1.0f, 0.3f }, { 2.0f, 1.95f, 1.0f, 0.0f } } },
        { "Shaping", "Expander", true, 0.0f, 7.3f, 100.0f, false,
          { { 0.0f, 0.0f, 0.25f, 1.0f }, { 0.2f, 0.08f, 0.8f, 1.0f }, { 0.6f, 0.56f, 1.2f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f } } },
        { "Shaping", "Inverse S", true, 0.0f, 8.08f, 100.0f, false,
          { { 0.0f, 0.0f, 0.35f, 1.0f }, { 0.4f, 0.2f, 0.8f, 1.0f }, { 0.8f, 0.7f, 1.8f, 1.0f }, { 1.2f, 1.3f, 0.5f, 1.0f }, { 2.0f, 1.4f, 0.0f, 1.0f } } },

        { "Folding", "Single Fold", true, 6.0f, -7.04f, 100.0f, false,
          { { 0.0f, 0.0f, 1.2f, 1.0f }, { 0.5f, 0.5f, 0.0f, 1.0f }, { 1.0f, 0.15f, 0.0f, 1.0f }, { 2.0f, 0.15f, 0.0f, 1.0f } } },
        { "Folding", "Multi Fold", true, 9.0f, -7.93f, 100.0f, false,
          { { 0.0f, 0.0f, 2.0f, 1.0f }, { 0.25f, 0.5f, 0.0f, 1.0f }, { 0.5f, -0.3f, 0.0f, 1.0f }, { 0.75f, 0.5f, 0.0f, 1.0f },
            { 1.0f, -0.4f, 0.0f, 1.0f }, { 1.25f, 0.5f, 0.0f, 1.0f }, { 1.5f, -0.5f, 0.0f, 1.0f }, { 1.75f, 0.5f, 0.0f, 1.0f }, { 2.0f, -0.5f, 0.0f, 1.0f } } },
        // 0.7 sin (pi x): the tangents are its slopes, 0.7 pi at the zero crossings.
        { "Folding", "Sine Fold", true, 6.0f, -10.39f, 100.0f, false,
          { { 0.0f, 0.0f, 2.2f, 1.0f }, { 0.5f, 0.7f, 0.0f, 1.0f }, { 1.0f, 0.0f, -2.2f, 1.0f }, { 1.5f, -0.7f, 0.0f, 1.0f }, { 2.0f, 0.0f, 0.0f, 1.0f } } },

        { "Rectify", "Half-Wave Rectifier", false, 0.0f, 4.85f, 100.0f, true,
          { { -2.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f, 0.0f }, { 2.0f, 2.0f, 1.0f, 0.0f } } },
        // |x|: every cycle becomes two, an octave up.
        { "Rectify", "Full-Wave Octave", false, 0.0f, 4.52f, 100.0f, true,
          { { -2.0f, 2.0f, -1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f, 0.0f }, { 2.0f, 2.0f, 1.0f, 0.0f } } },

        // Steep risers between flat treads: a quantiser with four levels a side.
        { "Lo-Fi", "Stair Steps", true, 3.0f, -3.45f, 100.0f, false,
          { { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.1f, 0.0f, 0.0f, 0.0f }, { 0.15f, 0.25f, 0.0f, 0.0f }, { 0.35f, 0.25f, 0.0f, 0.0f },
            { 0.4f, 0.5f, 0.0f, 0.0f }, { 0.6f, 0.5f, 0.0f, 0.0f }, { 0.65f, 0.75f, 0.0f, 0.0f }, { 0.85f, 0.75f, 0.0f, 0.0f },
            { 0.9f, 1.0f, 0.0f, 0.0f }, { 2.0f, 1.0f, 0.0f, 0.0f } } },
        { "Lo-Fi", "Coarse Crush", true, 3.0f, -5.61f, 100.0f, false,
          { { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.15f, 0.0f, 0.0f, 0.0f }, { 0.25f, 0.5f, 0.0f, 0.0f }, { 0.65f, 0.5f, 0.0f, 0.0f },
            { 0.75f, 1.0f, 0.0f, 0.0f }, { 2.0f, 1.0f, 0.0f, 0.0f } } },

        // Heavy curves blended under the dry signal: the attack of the dry track stays intact.
        { "Parallel", "Parallel Saturation", true, 12.0f, -10.51f, 50.0f, false,
          { { 0.0f, 0.0f, 1.0f, 1.0f }, { 0.5f, 0.462f, 0.786f, 1.0f }, { 1.0f, 0.762f, 0.42f, 1.0f }, { 2.0f, 0.964f, 0.0f, 1.0f } } },
        { "Parallel", "Parallel Crush", true, 15.0f, -5.69f, 35.0f, false,
          { { 0.0f, 0.0f, 1.0f, 0.0f }, { 0.3f, 0.3f, 0.0f, 0.0f }, { 2.0f, 0.3f, 0.0f, 0.0f } } },
        { "Parallel", "Parallel Fold", true, 6.0f, -10.29f, 30.0f, false,
          { { 0.0f, 0.0f, 2.2f, 1.0f }, { 0.5f, 0.7f, 0.0f, 1.0f }, { 1.0f, 0.0f, -2.2f, 1.0f }, { 1.5f, -0.7f, 0.0f, 1.0f }, { 2.0f, 0.0f, 0.0f, 1.0f } } },
        { "Parallel", "Parallel Octave", false, 0.0f, 10.64f, 40.0f, true,
          { { -2.0f, 2.0f, -1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f, 0.0f }, { 2.0f, 2.0f, 1.0f, 0.0f } } },
    };

    return rows;
}

Preset makePreset (const Row& row)
{
    Preset preset;
    preset.name = row.name;
    preset.category = row.category;
    preset.removeDc = row.removeDc;

    if (row.knots.empty())
        return preset;

    auto& v = preset.values;
    const auto& declared = WavelithParameters::getDeclarations();
    const auto symmetry = row.symmetric ? 1.0f : 0.0f;

    for (size_t channel = 0; channel < 2; ++channel)
    {
        v[declared.symmetry.channels[channel].id] = symmetry;
        v[declared.inputGain.channels[channel].id] = row.inputGainDb;
        v[declared.outputGain.channels[channel].id] = row.outputGainDb;
        v[declared.wet.channels[channel].id] = row.wetPercent;
    }

    for (size_t n = 0; n < declared.knots.size(); ++n)
    {
        const auto& knotDeclarations = declared.knots[n];
        const auto used = n < row.knots.size();
        v[knotDeclarations.enabled.id] = used ? 1.0f : 0.0f;

        if (! used)
            continue;

        // Both channels hold the curve, so that unlinking a knot keeps it where it is.
        const auto& knot = row.knots[n];

        for (const auto& channel : knotDeclarations.channels)
        {
            v[channel.x.id] = knot.x;
            v[channel.y.id] = knot.y;
            v[channel.tangent.id] = knot.tangent;
            v[channel.smoothness.id] = knot.smoothness;
        }
    }

    return preset;
}
} // namespace

const std::vector<Preset>& FactoryPresets::getAll()
{
    static const std::vector<Preset> presets = []
    {
        std::vector<Preset> result;

        for (const auto& row : table())
            result.push_back (makePreset (row));

        return result;
    }();

    return presets;
}

const Preset* FactoryPresets::find (const juce::String& name)
{
    for (const auto& preset : getAll())
        if (preset.name.equalsIgnoreCase (name.trim()))
            return &preset;

    return nullptr;
}

const Preset& FactoryPresets::getInit()
{
    return getAll().front();
}
} // namespace wavelith
