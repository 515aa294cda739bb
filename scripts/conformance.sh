#!/usr/bin/env bash
# Runs the conformance tools hosts judge plug-ins by on the built bundles:
#   pluginval       strictness 10, with and without its editor tests, on the VST3 and the LV2, in
#                   its default order and, without its editor tests, in the random orders of a
#                   few fixed seeds (PLUGINVAL_SEEDS overrides them)
#   VST3 validator  the VST3 SDK's `validator -e` (its extensive tests) on the VST3
#   and, with PLUGINVAL_WINDOWS and VST3_VALIDATOR_WINDOWS, the Windows builds of both under wine on
#   the Windows build's VST3 (build/windows, made by scripts/build-windows.sh when
#   WAVELITH_JUCE7_DIR is set): pluginval with and without its editor tests, the validator as above
# The tools are not part of the build: PLUGINVAL and VST3_VALIDATOR name their binaries
# (DEVELOPERS.md says how to build both from their public sources); a tool not given is skipped
# with a line saying so.
#
#   PLUGINVAL=... VST3_VALIDATOR=... scripts/conformance.sh [build folder]
#
# The bundles come from the build folder (default build/release), which is configured like
# setup.sh's when it has not been yet (against WAVELITH_JUCE_SOURCE_DIR when that is set) and
# built. The logs stay in <build folder>/conformance/. Every run is on a virtual display.
#
# The tools run with a home folder of their own, empty, and find the LV2 only where the build put
# it: an installed ~/.lv2/Wavelith.lv2 would otherwise shadow the built one (lilv keeps the first
# bundle of a URI it meets and drops the rest as duplicates).
#
# Two failures are expected and reported as known. The plug-in has a single program and its name
# is empty, which the validator's "Scan Programs" reports as "has no name". And in random orders,
# pluginval's "Plugin state restoration" may find "Mid-Side" (its first parameter) restored to 0 or
# 1 where it last set a value between: it compares with the value its host cached when it set it,
# and the switch and its saved state hold that value's step (pluginval's open pull request 126,
# "Snap values for discrete parameters"). It is known only when the restored value is the step of
# the expected one; anything else fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build="$(realpath -m "${1:-$root/build/release}")"
display="$root/scripts/with-display.sh"
logs="$build/conformance"

known_validator_failure='Scan Programs: Programlist 000->Program 000: has no name!!!'
seeds="${PLUGINVAL_SEEDS:-0x507528f 0x111b75e 0x2a2a2a2}"

# An empty home for the tools; the LV2 search path is the built bundle's folder alone.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

if [ -z "${PLUGINVAL:-}${VST3_VALIDATOR:-}${PLUGINVAL_WINDOWS:-}${VST3_VALIDATOR_WINDOWS:-}" ]; then
    echo "conformance: skipped, none of PLUGINVAL, VST3_VALIDATOR, PLUGINVAL_WINDOWS and VST3_VALIDATOR_WINDOWS is set (DEVELOPERS.md says how to build them)"
    exit 0
fi

for tool in "${PLUGINVAL:-}" "${VST3_VALIDATOR:-}" "${PLUGINVAL_WINDOWS:-}" "${VST3_VALIDATOR_WINDOWS:-}"; do
    if [ -n "$tool" ] && [ ! -x "$tool" ]; then
        echo "conformance: $tool is not an executable" >&2
        exit 2
    fi
done

if [ ! -f "$build/CMakeCache.txt" ]; then
    juce=()
    if [ -n "${WAVELITH_JUCE_SOURCE_DIR:-}" ]; then
        juce=("-DWAVELITH_JUCE_SOURCE_DIR=$WAVELITH_JUCE_SOURCE_DIR")
    fi
    build_release "$build" "${juce[@]}"
else
    cmake --build "$build" -j "$jobs" --target Wavelith_VST3 Wavelith_LV2
fi

artefacts="$build/source/Wavelith_artefacts/Release"
vst3="$artefacts/VST3/Wavelith.vst3"
lv2="$artefacts/LV2/Wavelith.lv2"
mkdir -p "$logs"

failed=()

# The pluginval run_pluginval runs: PLUGINVAL, or the Windows one under wine.
pluginval=("${PLUGINVAL:-}")

# run_pluginval <name> <bundle> [pluginval options...]
run_pluginval() {
    local name="$1" bundle="$2"
    shift 2
    local log="$logs/pluginval-$name.log" status=0
    echo "--- pluginval $name"
    # pluginval also reads its options from the environment; the ones we choose are given here.
    # It runs in the log folder with core dumps on, so that a crash leaves a backtrace.
    (cd "$logs" && rm -f core && ulimit -c unlimited 2>/dev/null
     exec env -u SKIP_GUI_TESTS -u STRICTNESS_LEVEL -u REPEAT -u RANDOMISE -u DISABLED_TESTS -u RANDOM_SEED \
        "${tool_environment[@]}" "$display" "${pluginval[@]}" --strictness-level 10 "$@" --validate "$bundle") >"$log" 2>&1 || status=$?
    # A Windows pluginval ends its lines with CRLF, and wine's X client says goodbye to the display.
    sed -i -e 's/\r$//' -e '/^X connection to .* broken/d' "$log"

    if [ "$status" -eq 0 ] && [ "$(tail -n 1 "$log")" = "SUCCESS" ]; then
        echo "passed ($(grep -m 1 '^Random seed' "$log" || true))"
        return
    fi

    # The known one alone: every failed test is Mid-Side found at the step of what was expected.
    if [ "$status" -eq 1 ] && awk '
        /^!!! Test [0-9]+ failed: / {
            failures++
            if ($0 ~ /failed: Mid-Side not restored on setStateInformation -- Expected value  within 0\.1 of: [0-9.e-]+, Actual value: [0-9.e-]+$/) {
                n = split($0, words, " "); expected = words[n - 3] + 0; actual = words[n] + 0
                if (expected > 0 && expected < 1 && actual == (expected >= 0.5 ? 1 : 0)) known++
            }
        }
        END { exit ! (failures > 0 && known == failures) }' "$log"; then
        grep -E '^!!! ' "$log" | sed 's/^/known: /'
        echo "passed but for pluginval's cached value of a switch ($(grep -m 1 '^Random seed' "$log" || true))"
        return
    fi

    grep -E '!!!|\*\*\* FAILED' "$log" || tail -n 20 "$log"

    if [ "$status" -gt 128 ]; then
        # Its output is buffered: the last lines before the crash may be missing from the log.
        echo "pluginval died of signal $(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128))) ($(grep -m 1 '^Random seed' "$log" || true))"
        if [ -f "$logs/core" ] && command -v gdb >/dev/null; then
            # The crashing thread first, then all of them.
            gdb -batch -ex "bt 30" -ex "thread apply all bt 30" "$PLUGINVAL" "$logs/core" >"$log.backtrace" 2>&1 || true
            rm -f "$logs/core"
            # gdb shows the crashing frame once when it loads the core and again in the backtrace.
            awk '/^$/ && n { exit } /^#/ && ! seen[$0]++ { print; if (++n == 8) exit }' "$log.backtrace"
            echo "backtraces: $log.backtrace (DEVELOPERS.md says how to tell pluginval's own faults from ours)"
        fi
    fi

    echo "FAILED, see $log"
    failed+=("pluginval $name")
}

tool_environment=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" LV2_PATH="$(dirname "$lv2")")

if [ -n "${PLUGINVAL:-}" ]; then
    run_pluginval vst3 "$vst3"
    run_pluginval vst3-no-gui "$vst3" --skip-gui-tests
    run_pluginval lv2 "$lv2"
    run_pluginval lv2-no-gui "$lv2" --skip-gui-tests
    for seed in $seeds; do
        run_pluginval "vst3-$seed" "$vst3" --skip-gui-tests --randomise --random-seed "$seed"
        run_pluginval "lv2-$seed" "$lv2" --skip-gui-tests --randomise --random-seed "$seed"
    done
else
    echo "--- pluginval: skipped, PLUGINVAL is not set"
fi

# run_validator <name> <log> <validator command...>
# Runs the VST3 SDK's validator with -e on the command's last argument and judges its log.
run_validator() {
    local name="$1" log="$2"
    shift 2
    echo "--- $name"
    local status=0
    env "${tool_environment[@]}" "$display" "$@" >"$log.raw" 2>&1 || status=$?
    # The Windows validator writes CRLF line ends.
    tr -d '\r' <"$log.raw" >"$log"
    rm -f "$log.raw"

    # One line per failed test: "<test>: <its errors>".
    mapfile -t failures < <(awk '
        /^\[[^]]*\]$/ && !/^\[(Succeeded|XXXXXXX Failed)\]$/ { test = substr($0, 2, length($0) - 2); errors = ""; next }
        /^ERROR: /                                          { errors = errors (errors == "" ? "" : "; ") substr($0, 8); next }
        /^\[XXXXXXX Failed\]$/                              { print test ": " (errors == "" ? "(no message)" : errors) }
        ' "$log")
    local result
    result="$(grep -m 1 '^Result: ' "$log" || true)"
    local unknown=() failure
    for failure in "${failures[@]}"; do
        if [ "$failure" = "$known_validator_failure" ]; then
            echo "known: $failure (the single program's name is empty by design)"
        else
            unknown+=("$failure")
        fi
    done

    # Exit status 255 is the validator's "some test failed"; anything else but 0 is a crash.
    if [ -z "$result" ] || { [ "$status" -ne 0 ] && [ "$status" -ne 255 ]; }; then
        tail -n 20 "$log"
        echo "FAILED: the validator did not finish (exit status $status), see $log"
        failed+=("$name")
    elif [ ${#unknown[@]} -gt 0 ] || [[ "$result" != *", ${#failures[@]} tests failed" ]]; then
        printf '%s\n' "${unknown[@]}"
        echo "FAILED: $result, see $log"
        failed+=("$name")
    else
        echo "passed: $result"
    fi
}

if [ -n "${VST3_VALIDATOR:-}" ]; then
    run_validator "VST3 validator" "$logs/vst3-validator.log" "$VST3_VALIDATOR" -e "$vst3"
else
    echo "--- VST3 validator: skipped, VST3_VALIDATOR is not set"
fi

# The Windows build's VST3 (scripts/build-windows.sh), through the Windows tools under wine.
if [ -n "${VST3_VALIDATOR_WINDOWS:-}" ] || [ -n "${PLUGINVAL_WINDOWS:-}" ]; then
    windows="$root/build/windows"
    if [ -n "${WAVELITH_JUCE7_DIR:-}" ]; then
        "$root/scripts/build-windows.sh" >/dev/null
    elif [ ! -f "$windows/Wavelith.vst3/Contents/x86_64-win/Wavelith.vst3" ]; then
        echo "conformance: no Windows build in $windows; set WAVELITH_JUCE7_DIR to build it" >&2
        exit 2
    fi
    use_wine_prefix "$windows/wine-prefix"
    windows_vst3="$(winepath -w "$windows/Wavelith.vst3")"
fi

if [ -n "${PLUGINVAL_WINDOWS:-}" ]; then
    pluginval=(wine "$PLUGINVAL_WINDOWS")
    run_pluginval vst3-windows "$windows_vst3"
    run_pluginval vst3-windows-no-gui "$windows_vst3" --skip-gui-tests
else
    echo "--- pluginval (Windows): skipped, PLUGINVAL_WINDOWS is not set"
fi

if [ -n "${VST3_VALIDATOR_WINDOWS:-}" ]; then
    run_validator "VST3 validator (Windows, under wine)" "$logs/vst3-validator-windows.log" \
        wine "$VST3_VALIDATOR_WINDOWS" -e "$windows_vst3"
else
    echo "--- VST3 validator (Windows): skipped, VST3_VALIDATOR_WINDOWS is not set"
fi

echo
if [ ${#failed[@]} -gt 0 ]; then
    echo "conformance: failed: ${failed[*]}"
    exit 1
fi
echo "conformance: passed"
