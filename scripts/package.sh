#!/usr/bin/env bash
# Builds the Debian package (wavelith_<version>_amd64.deb) in build/package from a Release build
# without the tests, and lints it: any lintian error fails the command.
#   sudo apt-get install ./build/package/wavelith_*_amd64.deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-deps.sh"

build="$root/build/package"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DWAVELITH_BUILD_TESTS=OFF -DWAVELITH_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs" --target Wavelith_All wavelith-inspect wavelith-render

rm -f "$build"/wavelith_*.deb
(cd "$build" && cpack -G DEB)
package="$(echo "$build"/wavelith_*_amd64.deb)"

lintian --fail-on error --tag-display-limit 0 "$package"
echo
echo "Package: $package"
