#!/usr/bin/env bash
# Installs the SDK from a build tree into a temporary prefix, checks the installed headers (each
# compiles on its own, none includes another package's header or holds internal classes; without
# extra flags only), then configures, builds and runs the host project against that prefix alone.
# Usage: run-host-test.sh BUILD_DIR HOST_SOURCE_DIR [EXTRA_COMPILER_FLAGS] [SCENE] [FURNACE]
# SCENE: a scene file the host renders (the shipped one).
# FURNACE: the furnace scene, rendered by the render host and held to its closed form, and its
# files read back (render_host_check.py); under a sanitizer in fewer, shorter passes.
# CXX: the compiler (default c++).
set -euo pipefail
build_dir=$1
host_source=$2
extra_flags=${3:-}
scene=${4:-}
furnace=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"
include_dir=$prefix/include/vessa
[ -d "$include_dir" ] || { echo "no headers installed under $include_dir"; exit 1; }
# The library finds its private modules and configuration in vessa/ beside its own file.
library=$(find "$prefix" -name 'libvessa_engine_sdk.so.*.*.*' | head -n 1)
for beside in vessa_image_io.so vessa_svg_render.so ocio/config.ocio; do
    [ -f "$(dirname "$library")/vessa/$beside" ] ||
        { echo "vessa/$beside not installed beside $library"; exit 1; }
done
[ -f "$prefix/share/doc/vessa/third_party_notices.md" ] ||
    { echo "licence notices not installed"; exit 1; }

# check_header HEADER: fails, saying why, unless the installed HEADER stands on its own.
check_header() {
    local header=$1 name=${1#"$include_dir"/} status=0
    # Standard headers have no folder and no extension; anything else is another package's.
    if grep -E '^#include <([^>]*/[^>]*|[^>]*\.h(pp)?)>' "$header"; then
        echo "$name includes a header of another package"
        status=1
    fi
    if grep -qE 'namespace qm::vessa_sdk::impl|_test_support' <<<"$(cat "$header")$name"; then
        echo "$name is internal"
        status=1
    fi
    if ! printf '#include <vessa/%s>\n' "$name" |
            "${CXX:-c++}" -std=c++20 -Wall -Wextra -Wshadow -Werror -fsyntax-only \
                -I"$prefix/include" -x c++ -; then
        echo "$name does not compile on its own"
        status=1
    fi
    return $status
}
# The headers are checked on every processor at once: one after the other they took most of the
# test's time. Under a sanitizer (extra flags) they are not checked again: a syntax check sees
# nothing of the flags, and the leg without them checks every header (0.7 s each).
if [ -z "$extra_flags" ]; then
    export -f check_header
    export include_dir prefix
    find "$include_dir" -name '*.h' | sort |
        xargs -P "$(nproc)" -I{} bash -c 'check_header "$1"' _ {} || exit 1
fi

cmake -S "$host_source" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wshadow -Werror $extra_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" >"$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" || exit 1
"$work/build/vessa_host" ${scene:+"$scene"}
if [ -n "$furnace" ]; then
    # passes, samples per pixel, image side
    sizes=(8 64 32)
    [ -z "$extra_flags" ] || sizes=(4 16 32)
    /usr/bin/python3 "$host_source/render_host_check.py" "$work/build/vessa_render_host" \
        "$furnace" "${sizes[@]}"
fi
