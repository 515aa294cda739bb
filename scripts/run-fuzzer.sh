#!/usr/bin/env bash
# run-fuzzer.sh <fuzz target> <seed corpus folder> <runs>
# Runs a libFuzzer target from its seed corpus for a bounded number of inputs. New inputs go to
# a scratch folder, so the committed corpus stays as it is. Fails on any crash, leak, sanitizer
# report or broken check (libFuzzer exits non-zero and leaves the input as crash-*/leak-*).
set -euo pipefail

target="$1"
seeds="$2"
runs="$3"

scratch="$(mktemp -d)"
artifacts="$(dirname "$target")/fuzz-artifacts/$(basename "$target")"
mkdir -p "$artifacts"
trap 'rm -rf "$scratch"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/sanitizer-options.sh"

"$target" -runs="$runs" -max_len=65536 -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$scratch" "$seeds"
