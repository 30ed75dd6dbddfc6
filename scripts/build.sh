#!/usr/bin/env bash
# Builds the SDK library (release with debug info) into build/release: the library alone, not
# the tests and benchmarks (scripts/test.sh builds those).
#
# VESSA_JOBS: parallel build jobs (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=${VESSA_JOBS:-$(nproc)}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build/release -j "$jobs" --target vessa_engine_sdk
echo "Built $(ls build/release/libvessa_engine_sdk.so)"
