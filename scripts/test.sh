#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a release build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer. Then runs every fuzz target for a short,
# bounded time (libFuzzer needs clang; skipped without it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=$(nproc)
run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DVESSA_SANITIZE=ON -DVESSA_BUILD_BENCHMARKS=OFF

if command -v clang++ >/dev/null; then
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DVESSA_FUZZ=ON -DVESSA_BUILD_TESTS=OFF \
        -DVESSA_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build build/fuzz --target vessa_fuzz
    (cd build/fuzz && ctest --output-on-failure -j "$jobs" --timeout 300)
else
    echo "clang++ not found: fuzz targets skipped"
fi
