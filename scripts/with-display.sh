#!/usr/bin/env bash
# Runs a command with a virtual X display and a window manager, as the editor and host tests need
# (hosted editors only get real windows from a window manager), and an XSETTINGS manager as a
# desktop session has: without one the framework forks gsettings from multi-threaded processes to
# learn the scale and theme, and under ThreadSanitizer such a child can hang before its exec.
set -euo pipefail

display_number=$(( 90 + RANDOM % 400 ))
Xvfb ":$display_number" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
settings_log="$(mktemp)"
settings_file="$(mktemp)"
trap 'kill "$xvfb_pid" "${settings_pid:-}" "${wm_pid:-}" 2>/dev/null || true; rm -f "$settings_log" "$settings_file"' EXIT

export DISPLAY=":$display_number"
for _ in $(seq 1 50); do
    if xdpyinfo >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

printf '%s\n' 'Gdk/WindowScalingFactor 1' 'Net/ThemeName "Adwaita"' >"$settings_file"
xsettingsd -c "$settings_file" >"$settings_log" 2>&1 &
settings_pid=$!
for _ in $(seq 1 50); do
    if grep -q "Took ownership" "$settings_log"; then
        break
    fi
    sleep 0.1
done

openbox >/dev/null 2>&1 &
wm_pid=$!
# Until the window manager has announced itself, the atoms it creates do not exist yet, and a
# window set up in that moment fails with an X error that ends the process.
for _ in $(seq 1 50); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        break
    fi
    sleep 0.1
done

"$@"
