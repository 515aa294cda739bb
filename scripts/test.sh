#!/usr/bin/env bash
# Installs what the build needs, builds everything with the tests and runs the whole suite:
#   1. release  the Release build (plug-in, tools, tests, benchmarks) and every test
#   2. asan     every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer
#   3. tsan     the threaded tests (ctest label "threaded"), built with ThreadSanitizer
#   4. fuzz     each libFuzzer target for a bounded number of inputs (Clang)
#   5. juce8    the release stage again, built against the JUCE source tree WAVELITH_JUCE8_DIR
#               names (JUCE 8.0.12, see DEVELOPERS.md); skipped when it is not set
#   6. clap     the CLAP, built with the CLAP extensions' checkout WAVELITH_CLAP_JUCE_EXTENSIONS_DIR
#               names (see README.md), and our CLAP host's tests of it; skipped when it is not set
#   7. windows  the 64-bit Windows build, its packages and its tests under wine
#               (scripts/test-windows.sh), against the JUCE 7.0.5 source tree WAVELITH_JUCE7_DIR
#               names, with the CLAP too when WAVELITH_CLAP_JUCE_EXTENSIONS_DIR is set; skipped
#               when WAVELITH_JUCE7_DIR is not set
# The editor and host tests run each process on a virtual display of its own
# (cmake/WavelithTestDisplay.cmake). WAVELITH_TEST_STAGES picks stages
# (default: all seven); any failure or sanitizer report fails the command.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

stages="${WAVELITH_TEST_STAGES:-release asan tsan fuzz juce8 clap windows}"
skipped=()

# Builds of our code and the tests only, with the plug-in formats the host tests load.
test_targets=(polyrate_tests wavelith_tests host_tests)

"$root/scripts/install-deps.sh"

for stage in $stages; do
    echo
    echo "=== $stage"
    case "$stage" in
        release|juce8)
            build="$root/build/test"
            juce=()
            if [ "$stage" = juce8 ]; then
                if [ -z "${WAVELITH_JUCE8_DIR:-}" ]; then
                    echo "juce8: skipped, WAVELITH_JUCE8_DIR is not set (DEVELOPERS.md says how to get a JUCE 8 tree)"
                    skipped+=(juce8)
                    continue
                fi
                if [ ! -f "$WAVELITH_JUCE8_DIR/modules/juce_core/juce_core.h" ]; then
                    echo "test.sh: WAVELITH_JUCE8_DIR=$WAVELITH_JUCE8_DIR is not a JUCE source tree" >&2
                    exit 2
                fi
                build="$root/build/test-juce8"
                juce=("-DWAVELITH_JUCE_SOURCE_DIR=$(realpath "$WAVELITH_JUCE8_DIR")")
            fi
            configure "$build" -DCMAKE_BUILD_TYPE=Release -DWAVELITH_BUILD_TESTS=ON -DWAVELITH_BUILD_BENCHMARKS=ON "${juce[@]}"
            cmake --build "$build" -j "$jobs"
            ctest --test-dir "$build" --output-on-failure -j "$jobs"
            ;;
        asan)
            build="$root/build/test-asan"
            configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
                -DWAVELITH_SANITIZE=address -DWAVELITH_BUILD_BENCHMARKS=OFF
            cmake --build "$build" -j "$jobs" --target "${test_targets[@]}"
            (source "$root/scripts/sanitizer-options.sh"
             WAVELITH_STRESS_SECONDS=1 ctest --test-dir "$build" --output-on-failure -j "$jobs")
            ;;
        tsan)
            build="$root/build/test-tsan"
            configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
                -DWAVELITH_SANITIZE=thread -DWAVELITH_BUILD_BENCHMARKS=OFF
            cmake --build "$build" -j "$jobs" --target wavelith_tests host_tests
            (source "$root/scripts/sanitizer-options.sh"
             WAVELITH_STRESS_SECONDS=1 ctest --test-dir "$build" --output-on-failure -j "$jobs" -L threaded)
            ;;
        fuzz)
            build="$root/build/test-fuzz"
            configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
                -DWAVELITH_SANITIZE=fuzzer -DWAVELITH_BUILD_BENCHMARKS=OFF
            cmake --build "$build" -j "$jobs" --target fuzz_state fuzz_state_xml fuzz_preset fuzz_command_line fuzz_audio_input
            ctest --test-dir "$build" --output-on-failure -j "$jobs" -L fuzz
            ;;
        clap)
            if [ -z "${WAVELITH_CLAP_JUCE_EXTENSIONS_DIR:-}" ]; then
                echo "clap: skipped, WAVELITH_CLAP_JUCE_EXTENSIONS_DIR is not set (README.md says how to get the CLAP extensions)"
                skipped+=(clap)
                continue
            fi
            build="$root/build/test-clap"
            configure "$build" -DCMAKE_BUILD_TYPE=Release -DWAVELITH_BUILD_TESTS=ON -DWAVELITH_BUILD_BENCHMARKS=OFF \
                "-DWAVELITH_CLAP_JUCE_EXTENSIONS_DIR=$(realpath "$WAVELITH_CLAP_JUCE_EXTENSIONS_DIR")"
            cmake --build "$build" -j "$jobs" --target clap_host_tests
            ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" -L clap
            ;;
        windows)
            if [ -z "${WAVELITH_JUCE7_DIR:-}" ]; then
                echo "windows: skipped, WAVELITH_JUCE7_DIR is not set (README.md, Windows, says which JUCE tree)"
                skipped+=(windows)
                continue
            fi
            "$root/scripts/test-windows.sh"
            ;;
        *)
            echo "test.sh: unknown stage $stage (release, asan, tsan, fuzz, juce8, clap, windows)" >&2
            exit 2
            ;;
    esac
done

echo
if [ ${#skipped[@]} -gt 0 ]; then
    echo "All stages passed: $stages (skipped: ${skipped[*]})"
else
    echo "All stages passed: $stages"
fi
