#!/usr/bin/env bash
# Regenerates the saved-state and preset seeds of the fuzz corpus with the renderer of a built tree:
#   scripts/make-fuzz-seeds.sh build/test
# (The audio and command-line seeds, and the ab-comparison state with a second parameter set, are
# small hand-made files and stay as committed.)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

corpus="$root/tests/fuzz/corpus"
use_renderer "${1:-$root/build/test}"

save() {
    local name="$1"
    shift
    "$render" "$demo" "$scratch/out.wav" --no-progress --save-state "$corpus/state/$name.state" "$@" >/dev/null
    # The XML seeds are the same states without the envelope (magic, length, trailing zero).
    tail -c +9 "$corpus/state/$name.state" | head -c -1 > "$corpus/state_xml/$name.xml"
}

save default
save distinctive --set Oversampling=8x --set Linear-Phase-Oversampling=on --set Mid-Side=on \
    --set Wet_is_linked=off --set Wet_ch1=30 --set enabled_k3=on --set X_k3_ch0=-1.2 --set Y_k3_ch0=-0.9 \
    --set linked_k3=off --set Tangent_k3_ch1=4.5
save extremes --set Smoothing-Time=0 --set Input-Gain_ch0=48 --set Output-Gain_ch0=-48 \
    --set Symmetry_is_linked=off --set Symmetry_ch1=off

# Preset seeds: real factory presets of every kind of curve, one with a setting on top.
preset() {
    local name="$1"
    shift
    "$render" "$demo" "$scratch/out.wav" --no-progress --save-preset "$corpus/preset/$name.wavelith-preset" "$@" >/dev/null
}

mkdir -p "$corpus/preset"
preset init --preset Init
preset warm-tube --preset "Warm Tube"
preset stair-steps --preset "Stair Steps" --set Mid-Side=on
preset parallel-octave --preset "Parallel Octave" --set linked_k2=off --set Y_k2_ch1=0.5
