#!/usr/bin/env bash
# Runs a command with a virtual X display and a window manager, as the editor and host tests need
# (hosted editors only get real windows from a window manager), and an XSETTINGS manager as a
# desktop session has: without one the framework forks gsettings from multi-threaded processes to
# learn the scale and theme, and under ThreadSanitizer such a child can hang before its exec.
set -euo pipefail

# Xvfb picks a free display number itself and writes it to the descriptor once it accepts
# clients: a number of our own choosing could be one a parallel run holds already.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
settings_log="$(mktemp)"
settings_file="$(mktemp)"
trap 'kill "$xvfb_pid" "${settings_pid:-}" "${wm_pid:-}" 2>/dev/null || true; rm -f "$display_file" "$settings_log" "$settings_file"' EXIT

for _ in $(seq 1 300); do
    if grep -q '^[0-9]\+$' "$display_file" || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
display_number="$(head -n 1 "$display_file")"
if ! [[ "$display_number" =~ ^[0-9]+$ ]]; then
    echo "with-display: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$display_number"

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
