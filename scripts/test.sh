#!/usr/bin/env bash
# Builds and runs the tests:
#   release   the whole suite, the fuzz targets' seeds under valgrind, and a short run of every
#             benchmark at its smaller sizes (so that a benchmark that crashes fails the run);
#   asan      the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer;
#   tsan      the suites of process-wide shared state under ThreadSanitizer;
#   fuzz      every fuzz target for a short, bounded time.
# The asan and fuzz legs share one tree; run together (as by default), the asan leg builds and
# runs the fuzz targets beside the test programs.
# With the CI variable set, compiler warnings are errors. Arguments name the legs to run (all by
# default), e.g. `test.sh tsan`.
#
# VESSA_BUILD_DIR: the folder that holds the build trees (default "build").
# VESSA_JOBS: parallel build and test jobs (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

out=${VESSA_BUILD_DIR:-build}
jobs=${VESSA_JOBS:-$(nproc)}
werror=OFF
[ -n "${CI:-}" ] && werror=ON

# Suites that exercise shared state from several threads: a suite named for one of these
# subjects, or one whose name mentions concurrency (CTest runs one entry per suite), such as
# `SunPositionConcurrency`.
tsan_tests='^(Log|DeveloperLog|LastError|Environment|Progress|RefCounted|RefersTo|HashMap|Process|OpenPath)|Concurren'
# Folders whose every suite runs under ThreadSanitizer: the render core and the public engine, where
# the host's threads, the engine's service threads and the solvers meet in nearly every test.
tsan_folders='core/vessa;core/sdk_engine'
# Suites the names above catch that share no state between threads and cannot run under
# ThreadSanitizer: LogProgressText parses a 2 GiB text on one thread, whose shadow memory grew the
# process past 21 GB until the system killed it (the other legs run it).
tsan_skipped='^LogProgressText$'
# Tests the asan leg leaves out (a gtest filter; the release leg runs them), each because its cost
# under the sanitizers is all size, which they have no more to find in than in the smaller cases
# the leg runs:
# - HairPatchCap builds a patch capped at 20 million hairs (2 GiB; 200 s here, 7 s in the release
#   leg): the capped count goes through the same sizing and loop as every count of the hair-patch
#   suites;
# - StringSearch.PositionsPastTwoGibibytes searches a 2 GiB text (140 s, 9 s) and
#   LogProgressText.BarBeyondTwoGigabytes finds the bar in one (7 s, 8 s): what they prove is that
#   positions past 2^31 come out exact, which the release leg checks as well;
# - three walks of chains and hierarchies 100,000 nodes deep (CloneNode's copy of a chain with its
#   dependencies, ConnectedChain's hash through one, DeepHierarchy's children and hash; 25 s, 3 s):
#   they prove that the walks keep stacks of their own, which a recursion at that depth would
#   break in the release leg as well, and the same walks run under the sanitizers in the other
#   ConnectedChain tests (on the same chain) and in the clone and hierarchy tests of smaller scenes;
# - four statistical tests of the light and surface samples draw a million samples per case to
#   check a mean against its closed form (162 s together, 12 s in the release leg): each sample
#   runs the code that ShapeOperationsAllocation, MeshAllocation and the other light and sampling
#   tests run under the sanitizers for every shape, and more samples only narrow the statistics;
#   so do three density tests of the lobes (23 s, 4 s), two binning drawn directions and one
#   integrating over a fine grid, whose sampling and evaluation code the lobes' other tests
#   (Ggx, MicrofacetTerms, SchlickPhase) run under the sanitizers, and five of the materials'
#   (38 s, 5 s): two chi-square tests of the microfacet lobe's draws, two of the layered shading's
#   furnaces drawing two to three million samples, and a white conductor's compensation
#   integrated over the grid of its tables, whose code the other MicrofacetBsdf, LayeredShading
#   and MsBlocks tests run under the sanitizers;
# - FilmGrainMemory grains a whole 4K image to bound its peak memory (23 s, 2 s), a figure the
#   sanitizers' shadow and quarantine make meaningless; the grain suites run smaller images.
asan_skipped='HairPatchCap.*:FilmGrainMemory.*'
for left_out in StringSearch.PositionsPastTwoGibibytes LogProgressText.BarBeyondTwoGigabytes \
    CloneNode.WithDependenciesCopiesAChainOf100000Nodes \
    ConnectedChain.HashFollowsTheChainToItsFarEnd \
    DeepHierarchy.ChildrenAndHashReachTheDeepestLevel \
    LightSampling.MeanInverseDensityIsTheSolidAngle \
    QuadLight.SamplesAreUniformInSolidAngle BigTriangle.SolidAngleSamplesAverageToTheSolidAngle \
    ShapeSampling.CylinderQuadAndPolygonSamplesLieOnTheirSurfaces \
    Ggx.VisibleNormalSamplesFollowTheirDensity Ggx.VisibleNormalsAreNormalised \
    SchlickPhase.SamplesFollowTheDensity MicrofacetBsdf.SampledDirectionsFollowTheEvaluatedDensity \
    MicrofacetBsdf.SharpLobesFollowTheEvaluatedDensity LayeredShading.WhiteFurnacesStayAtOrBelowOne \
    LayeredShading.SamplingAndEvaluationReflectTheSameLight \
    MsBlocks.CompensatedWhiteConductorIsWhiteOverTheGrid; do
    asan_skipped+=":$left_out"
done
# Seconds the benchmark smoke run may take in all. The smoke run only shows that every benchmark
# runs: it leaves out the largest sizes, whose fixtures (gigabyte files, million-key maps, million-
# node scenes) take minutes to build, 2160- and 1080-row images (a sample-image file's save takes
# 10 s, a 4K texture file's write and load 3 s per benchmark), renders at 16 samples per pixel
# (those of the shipped scene took two minutes on two processors; every render benchmark also
# runs at 1), the 256-spp renders of the time-to-error benchmark (8 s on one thread for the room),
# whose 64-spp renders run the same code, its one-thread render of the mesh furnace (the room's
# runs the same code; the mesh's preparation alone takes a second), and its renders at the scenes'
# own 512 x 512 (the room's one-thread 64-spp render alone takes a minute and a half), whose
# 64 x 64 twins run the same code.
bench_seconds=300
bench_smoke_filter='-/(1073741824|134217728|67108864|16777216|1048576|262144|1000000|100000|2160|1080|spp:16|side:512)(/|$)|/spp:256/|/mesh_furnace/spp:64/threads:1/'

# The release leg compiles without debug information: its compiles take a tenth less processor
# time than with line tables alone (-g1), two thirds of a minute of a cold two-processor run. A
# failure there still names its test's file and line, and a stack or a valgrind report names
# functions; the sanitizer legs keep line tables, so their reports also name the library's files
# and lines.
release_flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g0 -DNDEBUG"
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g0 -DNDEBUG")

configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DVESSA_WERROR="$werror" "$@" >/dev/null
}

# Runs a step of a leg (a command and its arguments) and prints its wall time under LABEL.
timed() {
    local label=$1 started=$SECONDS status=0
    shift
    "$@" || status=$?
    echo "-- $label: $((SECONDS - started)) s"
    return "$status"
}

run_tests() {
    local dir=$1
    shift
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@")
}

# Whether the asan tree links the release tree's test objects instead of compiling the test
# sources again: when the release leg runs first in the same run, so that its objects are those
# of the sources tested.
shares_test_objects() {
    local name released=
    for name in "${legs[@]}"; do
        [ "$name" = release ] && released=yes
        [ "$name" = asan ] && { [ -n "$released" ]; return; }
    done
    return 1
}

# Under CI, what the release tree keeps once its leg passed while the asan leg still needs its
# test objects: those objects and their listings, a fraction of the tree.
keep_shared_test_objects() {
    local tree listings
    tree=$(cd "$1" && pwd)  # the listings' paths are absolute, and so must find's be
    mapfile -t listings < <(find "$tree" -name '*_objects.txt')
    # The listings name objects with "./" steps in their paths, which find leaves out.
    find "$tree" -type f |
        grep -vxF -f <(printf '%s\n' "${listings[@]}"; sed 's#/\./#/#g' "${listings[@]}") |
        xargs -r rm -f
}

# Runs one leg and prints its wall time. Under CI a leg's tree is removed once it passes: the
# trees together outgrow the disk of a small machine (a failing leg's tree stays).
declare -A trees=([release]=release [asan]=asan [tsan]=tsan [fuzz]=asan)
leg_times=()
leg() {
    local name=$1 started=$SECONDS
    echo "== $name"
    "${name}_leg"
    leg_times+=("$name $((SECONDS - started)) s")
    echo "== $name: $((SECONDS - started)) s"
    [ -n "${CI:-}" ] || return 0
    if [ "$name" = release ] && shares_test_objects; then
        keep_shared_test_objects "$out/release"
        return
    fi
    rm -rf "${out:?}/${trees[$name]}"
    if [ "$name" = asan ] && shares_test_objects; then rm -rf "${out:?}/release"; fi
}

# The test sources compile unoptimised: 40% less compile time than at -O2 for 10% more suite time.
# The library, the fuzz targets' replays and the benchmarks stay optimised (replays compiled
# unoptimised ran a third longer under valgrind, more than their compile saved), and a test program
# keeps the library's copy of an inline function that both hold. clang compiles the test sources,
# in 40% less processor time than g++ (half of the leg's build), for a tenth more suite time; g++
# compiles the library, the benchmarks and the replays, warnings as errors under CI, and the asan
# tree compiles the test sources with clang as well.
release_leg() {
    configure "$out/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${release_flags[@]}" \
        -DVESSA_VALGRIND=ON -DVESSA_TEST_OPTIMIZATION=-O0 -DVESSA_TEST_COMPILER=clang++
    timed build cmake --build "$out/release" -j "$jobs"
    timed tests run_tests "$out/release"
    if ! timed benchmarks timeout "$bench_seconds" bash scripts/bench-smoke.sh \
        "$out/release/bench/vessa_bench" "$bench_smoke_filter" "$jobs" "$out/release/bench-smoke"; then
        echo "benchmark smoke run failed or took longer than $bench_seconds s"
        return 1
    fi
}

# The tree of the asan and fuzz legs. clang compiles it in half the time g++ takes, and its library
# objects carry libFuzzer's coverage as well (VESSA_FUZZ), so that they serve the test programs
# and the fuzz targets alike. The test programs and the fuzz targets' own sources compile
# unoptimised, the library at -O1: the tests and the fuzz inputs spend their time in it. On two
# cores the library took 318 s more processor time to compile than unoptimised, and six of the
# largest test programs ran in 252 instead of 621 s, more than that back. Line tables only: the
# sanitizers' reports still name function, file and line. A test program runs once for all its
# suites: a start under the sanitizers costs about as much as the suite it runs (gtest still
# names each failing test). clang 19, not Debian's default 14: the leak check of clang 14 guesses
# the extent of a thread's dynamic TLS block from the bytes before it, and with the image
# libraries loaded it now and then scanned a wild range at exit and crashed (clang 19 asks its
# allocator instead).
# After the release leg the tree links that leg's test objects (clang at -O0, no debug
# information, built against the same headers and layout-changing definitions) instead of
# compiling the test sources again: the library, its modules, the fixtures and the solo programs
# stay instrumented, the test programs' own code does not (the library's copy of an inline
# function both hold is the one linked, as in every tree).
sanitizer_tree() {
    local shared=
    if shares_test_objects; then shared=$(cd "$out/release" && pwd); fi
    configure "$out/asan" -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DVESSA_LIBRARY_OPTIMIZATION=-O1 -DVESSA_SANITIZE=ON -DVESSA_FUZZ=ON \
        -DVESSA_BUILD_BENCHMARKS=OFF -DVESSA_TEST_ENTRY_PER_PROGRAM=ON \
        -DVESSA_SHARED_TEST_OBJECTS="$shared"
}

run_sanitized() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1 run_tests "$@"
}

# Whether the asan leg also builds and runs the fuzz targets: when both legs run.
fuzz_with_asan() {
    [[ " ${legs[*]} " == *" asan "* && " ${legs[*]} " == *" fuzz "* ]]
}

# The ctest label the asan leg leaves out (the release leg runs it): long_render, the renders of
# the shipped scenes against their long references (4096 samples per pixel for the room) and
# their shorter twins, whose cost under the sanitizers is all in the renders. The same code renders
# under the sanitizers in the reference cache's, the installed host's and the command line's own
# tests, at a few samples per pixel.
asan_skipped_label='long_render'

asan_leg() {
    sanitizer_tree
    local targets=(all) tests=(-LE "fuzz|$asan_skipped_label")
    if fuzz_with_asan; then
        targets+=(vessa_fuzz)
        tests=(-LE "$asan_skipped_label")
    fi
    timed build cmake --build "$out/asan" -j "$jobs" --target "${targets[@]}"
    GTEST_FILTER="-$asan_skipped" timed tests run_sanitized "$out/asan" "${tests[@]}"
}

# Only the test programs that hold a suite the leg runs are built (not the library or the
# benchmarks), unoptimised: the compiles take 45% less processor time than at -O1 (180 s, half of
# it a cold 2-core build's wall time), the suites 45% more (26 s), and no memory access is
# optimised away from the checks. clang builds it in an eighth less processor time than g++, and
# its suites run in a quarter less.
tsan_leg() {
    configure "$out/tsan" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" -DVESSA_TSAN=ON \
        -DVESSA_BUILD_BENCHMARKS=OFF -DVESSA_TSAN_SUITES="$tsan_tests" \
        -DVESSA_TSAN_FOLDERS="$tsan_folders"
    timed build cmake --build "$out/tsan" -j "$jobs" --target vessa_tsan_programs
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp \
        timed tests run_tests "$out/tsan" -L '^tsan$' -E "$tsan_skipped"
}

fuzz_leg() {
    if fuzz_with_asan; then
        echo "the fuzz targets ran in the asan leg"
        return
    fi
    sanitizer_tree
    timed build cmake --build "$out/asan" -j "$jobs" --target vessa_fuzz
    timed tests run_sanitized "$out/asan" -L fuzz
}

legs=("$@")
[ ${#legs[@]} -gt 0 ] || legs=(release asan tsan fuzz)
for name in "${legs[@]}"; do
    declare -F "${name}_leg" >/dev/null || { echo "unknown leg: $name"; exit 2; }
done
all_started=$SECONDS
for name in "${legs[@]}"; do leg "$name"; done
echo "== wall time per leg: $(IFS=,; echo "${leg_times[*]}" | sed 's/,/, /g'); all legs $((SECONDS - all_started)) s"
