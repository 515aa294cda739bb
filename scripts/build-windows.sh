#!/usr/bin/env bash
# Cross-builds the 64-bit Windows plug-in with MinGW-w64 against an upstream JUCE 7.0.5 source tree
# (Debian's JUCE package lacks the zlib, jpeg and png code a Windows build needs; JUCE 8 refuses
# MinGW), and packs it:
#
#   WAVELITH_JUCE7_DIR=<JUCE 7.0.5 tree> scripts/build-windows.sh
#
# Into build/windows: Wavelith.vst3 (the bundle, with its moduleinfo.json), Wavelith.exe (the
# Standalone), wavelith-render.exe, wavelith-inspect.exe, Wavelith-<version>-win64.zip and the
# installer Wavelith-<version>-win64-setup.exe. With WAVELITH_CLAP_JUCE_EXTENSIONS_DIR (the CLAP
# extensions' checkout, README.md) Wavelith.clap too, in both packages. Everything is linked
# statically: only Windows' own DLLs are needed. The moduleinfo.json is read from the built module
# under wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

juce7="${WAVELITH_JUCE7_DIR:-}"
if [ -z "$juce7" ] || ! grep -qs '#define JUCE_MAJOR_VERSION *7' "$juce7/modules/juce_core/system/juce_StandardHeader.h"; then
    echo "build-windows: WAVELITH_JUCE7_DIR must name a JUCE 7.0.5 source tree (tag 7.0.5 of juce-framework/JUCE)" >&2
    exit 2
fi

"$root/scripts/install-deps.sh" windows

build="$root/build/windows"
# Without the checkout a folder configured with it before goes back to the build without the CLAP.
clap="" targets=(Wavelith_VST3 Wavelith_Standalone wavelith-render wavelith-inspect) built=()
if [ -n "${WAVELITH_CLAP_JUCE_EXTENSIONS_DIR:-}" ]; then
    clap="$(realpath "$WAVELITH_CLAP_JUCE_EXTENSIONS_DIR")"
    targets+=(Wavelith_CLAP)
    built+=(Wavelith.clap)
fi
# With the tests configured (not built), so that the windows stage of test.sh builds them here too.
configure "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DWAVELITH_JUCE_SOURCE_DIR="$(realpath "$juce7")" -DWAVELITH_BUILD_TESTS=ON -DWAVELITH_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine "-DWAVELITH_CLAP_JUCE_EXTENSIONS_DIR=$clap"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

artefacts="$build/source/Wavelith_artefacts/Release"
bundle="$artefacts/VST3/Wavelith.vst3"
use_wine_prefix "$build/wine-prefix"
mkdir -p "$bundle/Contents/Resources"
wine "$build/tools/wavelith-inspect.exe" --moduleinfo "$bundle" | tr -d '\r' >"$bundle/Contents/Resources/moduleinfo.json.new"
mv "$bundle/Contents/Resources/moduleinfo.json.new" "$bundle/Contents/Resources/moduleinfo.json"

source "$build/windows-package.env"
stage="$build/package/$package"
rm -rf "$stage" "$build/Wavelith.vst3" "$build/Wavelith.clap"
mkdir -p "$stage"
cp -r "$bundle" "$stage/"
cp "$artefacts/Standalone/Wavelith.exe" "$build/tools/wavelith-render.exe" "$build/tools/wavelith-inspect.exe" \
    "$build/packaging/windows/README.txt" "$stage/"
nsis_clap=()
if [ -n "$clap" ]; then
    cp "$artefacts/CLAP/Wavelith.clap" "$stage/"
    nsis_clap=(-DCLAP)
fi
cp -r "$stage/Wavelith.vst3" "$stage"/*.exe "${built[@]/#/$stage/}" "$build/"

rm -f "$build/$package.zip"
(cd "$build/package" && zip -q -r -X "$build/$package.zip" "$package")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$build/$package-setup.exe" "${nsis_clap[@]}" \
    "$root/packaging/windows/Wavelith.nsi"

echo "build-windows: in $build"
for file in Wavelith.vst3/Contents/x86_64-win/Wavelith.vst3 "${built[@]}" Wavelith.exe wavelith-render.exe wavelith-inspect.exe \
    "$package-setup.exe"; do
    echo "  $file imports: $(x86_64-w64-mingw32-objdump -p "$build/$file" | sed -n 's/^\tDLL Name: //p' | sort -f | tr '\n' ' ')"
done
echo "  $package.zip"
