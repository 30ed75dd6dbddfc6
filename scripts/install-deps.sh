#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again: it only calls
# apt-get when a package is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config python3 clang libclang-rt-14-dev lld
    clang-19 libclang-rt-19-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libfmt-dev zlib1g-dev libutf8proc-dev libzip-dev nlohmann-json3-dev
    unzip zip locales valgrind
    libtinyxml2-dev
    libopenimageio-dev libopencolorio-dev python3-openimageio opencolorio-tools openimageio-tools
    openexr libimage-exiftool-perl
    libimath-dev
    libxml2-utils
    librsvg2-dev librsvg2-bin
    libtbb-dev libembree-dev libosd-dev
    libfftw3-dev
    python3-numpy python3-scipy python3-matplotlib python3-ephem python3-yaml colord-data
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so the tests can prove that numbers print and parse the same under it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
        echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen >/dev/null
fi
