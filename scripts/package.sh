#!/usr/bin/env bash
# Builds the Debian package (wavelith_<version>_amd64.deb) from the Release build setup.sh makes
# (build/release, without the tests), and lints it: any lintian error fails the command.
#   sudo apt-get install ./build/release/wavelith_*_amd64.deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-deps.sh"

build="$root/build/release"
build_release "$build"

rm -f "$build"/wavelith_*.deb
(cd "$build" && cpack -G DEB)
package="$(echo "$build"/wavelith_*_amd64.deb)"

lintian --fail-on error --tag-display-limit 0 "$package"
echo
echo "Package: $package"
