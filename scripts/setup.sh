#!/usr/bin/env bash
# Installs what the build needs, builds Wavelith in Release, installs the plug-in bundles for this
# user and runs the main job.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-deps.sh"

build="$root/build/release"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DWAVELITH_BUILD_TESTS=OFF -DWAVELITH_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs" --target Wavelith_All wavelith-inspect

artefacts="$build/source/Wavelith_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Wavelith.vst3" "$HOME/.lv2/Wavelith.lv2"
cp -R "$artefacts/VST3/Wavelith.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Wavelith.lv2" "$HOME/.lv2/"
cp "$artefacts/Standalone/Wavelith" "$HOME/.local/bin/Wavelith"

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/Wavelith.vst3"
echo "  LV2         $HOME/.lv2/Wavelith.lv2"
echo "  Standalone  $HOME/.local/bin/Wavelith"
echo

"$build/tools/wavelith-inspect" "$HOME/.vst3/Wavelith.vst3"
