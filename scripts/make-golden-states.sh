#!/usr/bin/env bash
# Regenerates the saved states of the golden renders with the renderer of a built tree, then
# their reference outputs with the golden test itself:
#   scripts/make-golden-states.sh build/test
# Updating the references changes what every later change is held to: say why in the commit.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build="${1:-$root/build/test}"
golden="$root/tests/golden"
use_renderer "$build"

save() {
    local name="$1"
    shift
    "$render" "$demo" "$scratch/out.wav" --no-progress --save-state "$golden/$name.state" "$@" >/dev/null
}

save default

# Every knot on, channel 1 unlinked on some, symmetry off so the curve is asymmetric.
knots=()
for n in $(seq 1 15); do
    knots+=(--set "enabled_k$n=on")
done
save minimum-phase-8x-15-knots-mid-side --set Oversampling=8x --set Mid-Side=on \
    --set Symmetry_is_linked=off --set Symmetry_ch0=off --set Symmetry_ch1=off "${knots[@]}" \
    --set Y_k3_ch0=-1.6 --set Tangent_k3_ch0=0.3 --set Y_k6_ch0=-0.2 --set Smoothness_k6_ch0=0.25 \
    --set Y_k9_ch0=0.45 --set Tangent_k9_ch0=2.5 --set Y_k13_ch0=0.9 --set Tangent_k13_ch0=0 \
    --set linked_k5=off --set Y_k5_ch1=-0.4 --set Tangent_k5_ch1=-1.5 \
    --set linked_k11=off --set X_k11_ch1=0.6 --set Y_k11_ch1=1.1 --set Smoothness_k11_ch1=0 \
    --set Input-Gain_ch0=9 --set Output-Gain_ch0=-4

save linear-phase-32x-mixed --set Oversampling=32x --set Linear-Phase-Oversampling=on \
    --set Wet_is_linked=off --set Wet_ch0=50 --set Wet_ch1=80 \
    --set Y_k12_ch0=0.7 --set Tangent_k12_ch0=0.2 --set Tangent_k10_ch0=1.6 --set Input-Gain_ch0=6

save extreme-gains --set Oversampling=4x --set Smoothing-Time=0 \
    --set Input-Gain_is_linked=off --set Output-Gain_is_linked=off \
    --set Input-Gain_ch0=48 --set Output-Gain_ch0=-48 --set Input-Gain_ch1=-48 --set Output-Gain_ch1=48 \
    --set enabled_k1=on --set enabled_k15=on --set Tangent_k15_ch0=20 --set Tangent_k1_ch0=-20

save linear-phase-2x-gliding --set Oversampling=2x --set Linear-Phase-Oversampling=on --set Smoothing-Time=120 \
    --set enabled_k4=on --set enabled_k14=on --set Y_k14_ch0=1.2 --set Tangent_k14_ch0=0.1

WAVELITH_UPDATE_GOLDEN=1 "$build/tests/wavelith_tests" --gtest_filter='GoldenRender.*'
