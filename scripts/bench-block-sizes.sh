#!/usr/bin/env bash
# Times the processor and reads its peak memory against the host's block length, beside the same
# benchmark built from an earlier commit (default: f14f506, the last one before the engines ran
# in chunks), run alternately in one go on one pinned core.
#   scripts/bench-block-sizes.sh [commit] [-- benchmark options, see block_size_bench --help]
# Builds in build/bench-now and build/bench-base/; WAVELITH_BENCH_CPU picks the core (default 2).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

base=f14f506

if [[ $# -gt 0 && "$1" != -* ]]; then
    base="$1"
    shift
fi

if [[ "${1:-}" == "--" ]]; then
    shift
fi

cpu="${WAVELITH_BENCH_CPU:-2}"

now_build="$root/build/bench-now"
base_source="$root/build/bench-base/source"
base_build="$root/build/bench-base/build"

# The earlier tree, with this tree's benchmark in it (it builds against either processor).
rm -rf "$base_source"
mkdir -p "$base_source"
git -C "$root" archive "$base" | tar -x -C "$base_source"
cp "$root/bench/BlockSizeBench.cpp" "$root/bench/block_size.cmake" "$base_source/bench/"

for pair in "$root:$now_build" "$base_source:$base_build"; do
    (root="${pair%%:*}"; configure "${pair#*:}" -DCMAKE_BUILD_TYPE=Release -DWAVELITH_BUILD_TESTS=OFF -DWAVELITH_BUILD_BENCHMARKS=ON > /dev/null)
    cmake --build "${pair#*:}" -j "$jobs" --target block_size_bench
done

taskset -c "$cpu" "$now_build/bench/block_size_bench" --peer "$base_build/bench/block_size_bench" "$@"
