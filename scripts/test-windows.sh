#!/usr/bin/env bash
# The windows stage of scripts/test.sh: builds the Windows plug-in, tools and packages
# (scripts/build-windows.sh, against WAVELITH_JUCE7_DIR) and the test suite for Windows, and runs
# them under wine on a virtual display:
#   - every test that needs nothing Linux-only (not built for Windows: the LV2, JACK and
#     Standalone-window tests, and the preset strip's, which move the preset folder through
#     XDG_DATA_HOME; the allocation and lock counters need glibc, so those checks skip);
#   - the Windows VST3 hosted through the framework, and the Windows renderer, against the Linux
#     renderer's output for each case of tests/host/render-cases.txt, bit for bit; the renderer's
#     input, output and a user preset with non-ASCII names, the preset saved and loaded by name;
#   - the installer, silently into a fresh wine prefix: the installed VST3 loaded and rendered,
#     the installed Standalone opened and closed, then uninstalled, and the prefix checked for
#     what is left.
# With WAVELITH_CLAP_JUCE_EXTENSIONS_DIR the CLAP too: our CLAP host's tests of it (but for the
# X11 editor's), its imports, the zip's copy, and the installed one loaded by our host.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

display="$root/scripts/with-display.sh"
build="$root/build/windows"
linux="$root/build/release"

# The Linux build's packages too, for the references (test.sh installs them; this may run alone).
"$root/scripts/install-deps.sh" >/dev/null
"$root/scripts/build-windows.sh"
targets=(polyrate_tests wavelith_tests host_tests)
clap="${WAVELITH_CLAP_JUCE_EXTENSIONS_DIR:+yes}"
[ -n "$clap" ] && targets+=(clap_host_tests)
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The Linux renderer the references come from (setup.sh's build folder).
if [ ! -f "$linux/CMakeCache.txt" ]; then
    configure "$linux" -DCMAKE_BUILD_TYPE=Release -DWAVELITH_BUILD_TESTS=OFF -DWAVELITH_BUILD_BENCHMARKS=OFF
fi
cmake --build "$linux" -j "$jobs" --target wavelith-render
render="$linux/tools/wavelith-render"

scratch="$(mktemp -d)"
# The prefixes' wine servers end first: they hold files in the folder.
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
# Wine reads the command line and the environment in the locale's encoding.
export LC_ALL=C.UTF-8

# render_cases <renderer...>: renders input.wav in $folder through every case into <case>.wav.
render_cases() {
    local name settings setting
    while read -r name settings; do
        [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
        local args=()
        for setting in $settings; do args+=(--set "$setting"); done
        "$@" "$folder/input.wav" "$folder/$name.wav" --keep-latency --no-progress --bits 32 "${args[@]}" >/dev/null
    done <"$root/tests/host/render-cases.txt"
}

echo "--- the Linux renderer's references"
references="$scratch/linux"
mkdir -p "$references"
"$render" --generate-demo "$references/input.wav" --seconds 3 >/dev/null
folder="$references" render_cases "$render"

use_wine_prefix "$build/wine-prefix"
export WAVELITH_LINUX_RENDERS="$references"

echo "--- the Windows renderer, in a folder named Música"
music="$scratch/Música"
mkdir -p "$music"
cp "$references/input.wav" "$music/"
folder="$music" render_cases wine "$build/wavelith-render.exe"
for reference in "$references"/*.wav; do
    cmp "$reference" "$music/$(basename "$reference")"
done
echo "every case bit-identical to the Linux renderer's"
cp -r "$build/Wavelith.vst3" "$music/"
inspected="$(wine "$build/wavelith-inspect.exe" "$music/Wavelith.vst3" | tr -d '\r')"
grep -q '^Name          Wavelith 1.2$' <<<"$inspected" \
    || { echo "windows: wavelith-inspect cannot load the bundle from $music" >&2; exit 1; }
echo "the bundle loads from there too"

appdata="$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")"
presets="$appdata/quorvel/Wavelith/Presets"
preset="Préréglage ✓"
rm -rf "$presets/$preset.wavelith-preset"
mkdir -p "$presets"
# Saved by a name relative to the folder (on drive C:, where a Unix path would not lead).
(cd "$presets" && wine "$build/wavelith-render.exe" "$(winepath -w "$music/input.wav")" "$(winepath -w "$music/saved.wav")" \
    --no-progress --bits 32 \
    --set Input-Gain_ch0=9dB --set Y_k12_ch0=0.65 --save-preset "$preset.wavelith-preset" >/dev/null)
listed="$(wine "$build/wavelith-render.exe" --list-presets | tr -d '\r')"
grep -q "^$preset	" <<<"$listed" || { echo "windows: \"$preset\" is not listed among the user presets" >&2; exit 1; }
wine "$build/wavelith-render.exe" "$music/input.wav" "$music/by-name.wav" --no-progress --bits 32 --preset "$preset" >/dev/null
cmp "$music/saved.wav" "$music/by-name.wav"
echo "\"$preset\" saved into %APPDATA%\\quorvel\\Wavelith\\Presets and loaded by name"

source "$build/windows-package.env"
if [ -n "$clap" ]; then
    echo "--- the CLAP's imports and the zip's copy"
    imports="$(x86_64-w64-mingw32-objdump -p "$build/Wavelith.clap" | sed -n 's/^\tDLL Name: //p')"
    # MinGW's runtime DLLs (libgcc_s_seh-1, libstdc++-6, libwinpthread-1) are not Windows' own.
    if grep -i '^lib' <<<"$imports"; then
        echo "windows: Wavelith.clap needs the DLLs above beside it" >&2
        exit 1
    fi
    unzip -l "$build/$package.zip" | grep -q " $package/Wavelith.clap\$" \
        || { echo "windows: the zip holds no Wavelith.clap" >&2; exit 1; }
    grep -q 'CommonProgramFiles%\\CLAP' "$build/packaging/windows/README.txt" \
        || { echo "windows: the zip's README.txt does not say where the CLAP goes" >&2; exit 1; }
    echo "only Windows' own DLLs: $(tr '\n' ' ' <<<"$imports")"
fi

echo "--- the test suite under wine"
# The wine session of the commands above has no display, and its windows then get no focus and
# the plug-in's window messages go astray: the tests start a session of their own on the display.
wineserver -k
wineserver -w
# One process for each test program, one program at a time (tests/CMakeLists.txt says why; about
# half a minute in all).
"$display" ctest --test-dir "$build" --output-on-failure

echo "--- the installer, in a fresh prefix"
use_wine_prefix "$scratch/prefix"
drive="$WINEPREFIX/drive_c"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Wavelith'
# What a fresh prefix holds (the temporary folder aside: the uninstaller runs from a copy there).
snapshot() { (cd "$drive" && find . -path ./users/*/Temp -prune -o -print | sort); }
snapshot >"$scratch/before"

wine "$build/$package-setup.exe" /S
wineserver -w
vst3='C:\Program Files\Common Files\VST3\Wavelith.vst3'
programs='C:\Program Files\Wavelith'
for file in "Program Files/Common Files/VST3/Wavelith.vst3/Contents/x86_64-win/Wavelith.vst3" \
    "Program Files/Common Files/VST3/Wavelith.vst3/Contents/Resources/moduleinfo.json" \
    "Program Files/Wavelith/Wavelith.exe" "Program Files/Wavelith/wavelith-render.exe" \
    "Program Files/Wavelith/wavelith-inspect.exe" "Program Files/Wavelith/Uninstall.exe" \
    "ProgramData/Microsoft/Windows/Start Menu/Programs/Wavelith.lnk"; do
    [ -f "$drive/$file" ] || { echo "windows: the installer did not install $file" >&2; exit 1; }
done
wine reg query "$key" /v UninstallString >/dev/null
inspected="$(wine "$programs\\wavelith-inspect.exe" "$vst3" | tr -d '\r')"
grep -q '^Name          Wavelith 1.2$' <<<"$inspected"
WAVELITH_TEST_VST3="$vst3" wine "$build/tests/host_tests.exe" --gtest_brief=1 --gtest_filter='SameAsLinuxRender.*'
if [ -n "$clap" ]; then
    [ -f "$drive/Program Files/Common Files/CLAP/Wavelith.clap" ] \
        || { echo "windows: the installer did not install Program Files/Common Files/CLAP/Wavelith.clap" >&2; exit 1; }
    WAVELITH_TEST_CLAP='C:\Program Files\Common Files\CLAP\Wavelith.clap' wine "$build/clap/clap_host_tests.exe" --gtest_brief=1 \
        --gtest_filter='ClapHost.DescribesAStereoEffectWithoutNotePorts:ClapHost.SoundsLikeTheVst3WithTheSameSettings'
    echo "installed: the CLAP loads from %CommonProgramFiles%\\CLAP and sounds like the VST3"
fi
folder="$scratch/installed"
mkdir -p "$folder"
cp "$references/input.wav" "$folder/"
render_cases wine "$programs\\wavelith-render.exe"
for reference in "$references"/*.wav; do
    cmp "$reference" "$folder/$(basename "$reference")"
done
echo "installed: the VST3 loads and renders as on Linux, and so does the renderer"

# The installed Standalone shows its window and, closed as a user closes it, keeps its settings
# where the framework puts them.
appdata="$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")"
# The commands above ran without a display, and wine keeps its desktop of this session without
# one: a Standalone started in that session crashes at once, as it would not on Windows, where a
# session always has a screen. The session ends first, so that the Standalone's begins on the
# virtual display.
wineserver -k
wineserver -w
"$display" bash -c '
    wine "$1\\Wavelith.exe" >/dev/null 2>&1 &
    app=$!
    for _ in $(seq 1 60); do
        window="$(xdotool search --name "^Wavelith 1.2$" | head -n 1)"
        [ -n "$window" ] && break
        sleep 0.5
    done
    # Time to open its audio device: the settings are written on quitting only once there are some.
    sleep 3
    [ -n "$window" ] && xdotool windowactivate --sync "$window" key alt+F4
    for _ in $(seq 1 60); do
        kill -0 "$app" 2>/dev/null || exit 0
        sleep 0.5
    done
    echo "windows: the Standalone did not show its window or did not close" >&2
    kill "$app"
    exit 1' standalone "$programs"
[ -f "$appdata/Wavelith 1.2/Wavelith 1.2.settings" ] \
    || { echo "windows: the Standalone left no settings in %APPDATA%\\Wavelith 1.2" >&2; exit 1; }
echo "installed: the Standalone opens its window and keeps its settings in %APPDATA%\\Wavelith 1.2"

# A preset of the user's, which uninstalling leaves where it is (as it does the settings).
mkdir -p "$appdata/quorvel/Wavelith/Presets"
(cd "$appdata/quorvel/Wavelith/Presets" && wine "$programs\\wavelith-render.exe" --generate-demo demo.wav --seconds 1 >/dev/null \
    && wine "$programs\\wavelith-render.exe" demo.wav out.wav --no-progress --save-preset "$preset.wavelith-preset" >/dev/null \
    && rm demo.wav out.wav)
snapshot >"$scratch/with-preset"

wine "$drive/Program Files/Wavelith/Uninstall.exe" /S
wineserver -w
if wine reg query "$key" >/dev/null 2>&1; then
    echo "windows: the uninstaller left its entry in the list of programs" >&2
    exit 1
fi
snapshot >"$scratch/after"
# Gone: everything the installer added. Left: the user's preset and settings, with their folders.
if ! diff <(comm -13 "$scratch/before" "$scratch/with-preset" | grep -v -e '/AppData/Roaming/quorvel' -e '/AppData/Roaming/Wavelith 1.2') \
        <(comm -13 "$scratch/after" "$scratch/with-preset") >"$scratch/diff"; then
    echo "windows: the uninstaller did not remove exactly what the installer added:" >&2
    cat "$scratch/diff" >&2
    exit 1
fi
grep -q "$preset.wavelith-preset" <(comm -13 "$scratch/before" "$scratch/after") \
    || { echo "windows: the user's preset did not survive uninstalling" >&2; exit 1; }
echo "uninstalled: everything the installer put there is gone, the user's preset and settings stay"
