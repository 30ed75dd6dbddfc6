#!/usr/bin/env bash
# Builds the SDK library (release with debug info) into build/release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build/release
echo "Built $(ls build/release/libvessa_engine_sdk.so)"
