#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking Wavelith need.
# Safe to run again: packages already present are skipped.
#
#   install-deps.sh [windows]
#
# With "windows" it installs what the Windows cross-build and its tests need instead (MinGW-w64,
# wine, NSIS, zip): scripts/build-windows.sh asks for them, so the default install stays without
# them (they are large, and CI never builds for Windows).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git python3
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libgl-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
    libgtest-dev libgmock-dev libbenchmark-dev libsoxr-dev
    libsndfile1-dev
    liblilv-dev lv2-dev sordi lilv-utils
    clang libclang-rt-14-dev
    xvfb xauth openbox x11-utils xsettingsd
    imagemagick xdotool
    dpkg-dev lintian
    libjack-jackd2-dev jackd2
    sox
)

if [ "${1:-}" = windows ]; then
    packages=(g++-mingw-w64-x86-64-posix wine wine64 nsis zip unzip libgtest-dev)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
