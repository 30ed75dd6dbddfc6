#!/usr/bin/env bash
# Makes the material-preview archive that the library embeds, tools/preview_scene/preview.vsz:
# builds the generator, runs it twice, stops unless both archives hold the same scene, and
# replaces the committed archive with the first.
# Usage: tools/preview_scene/make_preview.sh [build folder]   (build/release by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
cmake --build "$build" --target preview_scene
tool=$build/tools/preview_scene/preview_scene
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for run in 1 2; do
    mkdir "$work/$run"
    "$tool" "$work/$run/preview.vsz"
done
# Both archives are read at the same place, so the file paths the reader resolves agree; the
# text's own time stamp is left out.
for run in 1 2; do
    rm -rf "$work/read"
    mkdir "$work/read"
    cp "$work/$run/preview.vsz" "$work/read/"
    "$tool" --print "$work/read/preview.vsz" | grep -v '^# time:' >"$work/$run.vsa"
done
if ! cmp -s "$work/1.vsa" "$work/2.vsa"; then
    echo "The generator made two different scenes:" >&2
    diff "$work/1.vsa" "$work/2.vsa" | head -20 >&2
    exit 1
fi
cp "$work/1/preview.vsz" "$root/tools/preview_scene/preview.vsz"
echo "Wrote $root/tools/preview_scene/preview.vsz ($(stat -c %s "$root/tools/preview_scene/preview.vsz") bytes)"
