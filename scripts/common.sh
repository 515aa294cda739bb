# Shared by the scripts: where things are and how to configure a build folder.
# shellcheck shell=bash

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${WAVELITH_JOBS:-$(nproc)}"

# configure <build folder> [cmake arguments...]
configure() {
    local folder="$1"
    shift
    cmake -S "$root" -B "$folder" -G Ninja "$@"
}

# build_release <build folder> [cmake arguments...]
# The Release build of the plug-in formats and the tools, without the tests: what setup.sh
# installs and package.sh packs. With WAVELITH_CLAP_JUCE_EXTENSIONS_DIR (a checkout of the CLAP
# extensions, see README.md) it builds the CLAP too; without it, a folder built with it before
# goes back to the build without the CLAP.
build_release() {
    local folder="$1"
    shift
    local clap="" targets=(Wavelith_All wavelith-inspect wavelith-render)
    if [ -n "${WAVELITH_CLAP_JUCE_EXTENSIONS_DIR:-}" ]; then
        clap="$(realpath "$WAVELITH_CLAP_JUCE_EXTENSIONS_DIR")"
        targets+=(Wavelith_CLAP)
    fi
    configure "$folder" -DCMAKE_BUILD_TYPE=Release -DWAVELITH_BUILD_TESTS=OFF -DWAVELITH_BUILD_BENCHMARKS=OFF \
        "-DWAVELITH_CLAP_JUCE_EXTENSIONS_DIR=$clap" "$@"
    cmake --build "$folder" -j "$jobs" --target "${targets[@]}"
}

# use_renderer <build folder>
# Sets $render to that build's renderer and $demo to a second of its demo signal, in a scratch
# folder ($scratch) removed when the script ends: what the scripts that save states start from.
use_renderer() {
    render="$1/tools/wavelith-render"
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    demo="$scratch/in.wav"
    "$render" --generate-demo "$demo" --seconds 1 >/dev/null
}

# use_wine_prefix <folder>
# Points wine at a prefix of its own in that folder (made on first use) and keeps it quiet: no
# debug output, no Mono or Gecko installers, no menu entries on the Linux desktop for shortcuts.
use_wine_prefix() {
    export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
}
