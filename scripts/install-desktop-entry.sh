#!/usr/bin/env bash
# Installs the Standalone's desktop entry and icon for this user, so that desktop menus list it:
#   scripts/install-desktop-entry.sh <path of the installed Standalone>
# The entry starts that path (~/.local/bin is not on every desktop session's PATH).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

standalone="$(realpath -m "$1")"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
entry="$data/applications/wavelith.desktop"
icon="$data/icons/hicolor/scalable/apps/wavelith.svg"

mkdir -p "$(dirname "$entry")" "$(dirname "$icon")"
sed "s|^Exec=Wavelith$|Exec=\"$standalone\"|" "$root/packaging/wavelith.desktop" >"$entry"
cp "$root/packaging/wavelith.svg" "$icon"

# Desktops that keep caches pick the new entry and icon up at once; the others at their next start.
if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$data/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q -t "$data/icons/hicolor" || true
fi

echo "  Desktop     $entry"
echo "  Icon        $icon"
