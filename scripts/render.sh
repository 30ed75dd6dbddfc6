#!/usr/bin/env bash
# Builds the SDK library and the command-line host into build/release and renders the scene that
# ships with the project, scenes/cornell_box.vsa, at 512 x 512 and 64 samples per pixel into
# build/render/cornell_box.png and .exr. Arguments are passed on to vessa_render (a later
# option wins: `bash scripts/render.sh --spp 16`).
#
# VESSA_JOBS: parallel build jobs (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=${VESSA_JOBS:-$(nproc)}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$jobs" --target vessa_engine_sdk vessa_render
mkdir -p build/render
build/release/apps/vessa_render/vessa_render scenes/cornell_box.vsa --resolution 512x512 \
    --spp 64 --out build/render/cornell_box "$@"
