#!/usr/bin/env bash
# Installs what the build needs, builds everything with the tests and runs the whole suite, with
# a virtual display for the editor and host tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-deps.sh"

build="$root/build/test"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DWAVELITH_BUILD_TESTS=ON -DWAVELITH_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "$jobs"

"$root/scripts/with-display.sh" ctest --test-dir "$build" --output-on-failure -j "$jobs"
