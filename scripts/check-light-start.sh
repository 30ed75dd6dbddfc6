#!/usr/bin/env bash
# Checks that programs and libraries start light: none needs the image, colour or SVG library or
# what comes with them (those load from the library's private modules on first use) nor libzip or
# the ray-tracing kernel (opened on the first archive operation or kernel call), and nothing they
# load at start brings libhwy, whose start-up code runs an instruction valgrind cannot emulate on
# some processors, the cryptography library, whose thousands of symbol bindings every start
# would pay, or the subdivision library and the OpenMP runtime it brings (they load from a
# private module with the first subdivision).
# Usage: check-light-start.sh FILE...
set -euo pipefail
status=0
for file in "$@"; do
    heavy=$(readelf -d "$file" | grep -E '\(NEEDED\)' |
        grep -E 'OpenImageIO|OpenColorIO|librsvg|libcairo|libglib|libgobject|libzip|libembree' || true)
    if [ -n "$heavy" ]; then
        echo "$file needs:"
        echo "$heavy"
        status=1
    fi
    for library in libhwy libcrypto libosdCPU libgomp; do
        if ldd "$file" | grep -q "$library"; then
            echo "$file loads $library at start"
            status=1
        fi
    done
done
exit $status
