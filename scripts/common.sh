# Shared by the scripts: where things are and how to configure a build folder.
# shellcheck shell=bash

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${WAVELITH_JOBS:-$(nproc)}"

# configure <build folder> [cmake arguments...]
configure() {
    local folder="$1"
    shift
    cmake -S "$root" -B "$folder" -G Ninja "$@"
}
