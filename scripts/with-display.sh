#!/usr/bin/env bash
# Runs a command with a virtual X display and a window manager, as the editor and host tests need
# (hosted editors only get real windows from a window manager).
set -euo pipefail

display_number=$(( 90 + RANDOM % 400 ))
Xvfb ":$display_number" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; kill "${wm_pid:-}" 2>/dev/null || true' EXIT

export DISPLAY=":$display_number"
for _ in $(seq 1 50); do
    if xdpyinfo >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

openbox >/dev/null 2>&1 &
wm_pid=$!

"$@"
