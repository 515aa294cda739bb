#!/usr/bin/env bash
# Installs what the build needs, builds Wavelith in Release, installs the plug-in bundles, the
# Standalone with its desktop entry and icon for this user and runs the main job.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-deps.sh"

build="$root/build/release"
build_release "$build"

artefacts="$build/source/Wavelith_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Wavelith.vst3" "$HOME/.lv2/Wavelith.lv2"
cp -R "$artefacts/VST3/Wavelith.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Wavelith.lv2" "$HOME/.lv2/"
cp "$artefacts/Standalone/Wavelith" "$HOME/.local/bin/Wavelith"

# The CLAP only when the CLAP extensions' checkout is given (README.md, "The CLAP").
if [ -n "${WAVELITH_CLAP_JUCE_EXTENSIONS_DIR:-}" ]; then
    mkdir -p "$HOME/.clap"
    cp "$artefacts/CLAP/Wavelith.clap" "$HOME/.clap/Wavelith.clap"
fi

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/Wavelith.vst3"
echo "  LV2         $HOME/.lv2/Wavelith.lv2"
if [ -n "${WAVELITH_CLAP_JUCE_EXTENSIONS_DIR:-}" ]; then
    echo "  CLAP        $HOME/.clap/Wavelith.clap"
fi
echo "  Standalone  $HOME/.local/bin/Wavelith"
"$root/scripts/install-desktop-entry.sh" "$HOME/.local/bin/Wavelith"
echo

demo="$root/build/demo"
mkdir -p "$demo"

# What a host sees of the installed plug-in.
"$build/tools/wavelith-inspect" "$HOME/.vst3/Wavelith.vst3" > "$demo/inspect.txt"
head -n 16 "$demo/inspect.txt"
echo "  ... (all parameters in $demo/inspect.txt)"
echo

# The main job: a short generated demo through a soft-clipping curve at 8x oversampling.
render="$build/tools/wavelith-render"
"$render" --generate-demo "$demo/demo-dry.wav"
"$render" "$demo/demo-dry.wav" "$demo/demo-shaped.wav" \
    --set Oversampling=8x --set Input-Gain_ch0=9dB --set Output-Gain_ch0=-6dB \
    --set enabled_k11=on --set Y_k11_ch0=0.62 --set Tangent_k11_ch0=0.6 \
    --set Y_k12_ch0=0.8 --set Tangent_k12_ch0=0.05 --set Smoothness_k12_ch0=1

echo
echo "Listen: $demo/demo-dry.wav (as generated) and $demo/demo-shaped.wav (through Wavelith)."
