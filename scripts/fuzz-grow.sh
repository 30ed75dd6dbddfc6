#!/usr/bin/env bash
# Grows the inputs the fuzz runs start from: runs every fuzz target of a sanitizer tree (built
# with `test.sh asan fuzz`) for longer than CTest's runs and keeps in fuzz/grown/<target>/ the
# inputs, of that run and of the tree's own runs, that reach code the seeds and the inputs kept
# before do not reach. CTest's short runs start from what is kept. A target that fails stops the
# script with its output; its inputs are not kept.
# Usage: fuzz-grow.sh TREE SECONDS [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$(cd "$1" && pwd)
seconds=$2
jobs=${3:-$(nproc)}

# grow TARGET: runs TARGET, then merges what it found into fuzz/grown/TARGET.
grow() {
    local name=$1 work
    work=$(mktemp -d)
    local seeds=$root/fuzz/corpus/$name grown=$root/fuzz/grown/$name
    local ran=$tree/fuzz/corpus/$name
    mkdir -p "$grown" "$work/new" "$work/known" "$ran"
    if ! "$tree/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$work/" "$work/new" "$grown" "$seeds" "$ran" >"$work/run.log" 2>&1; then
        echo "$name failed:"
        tail -n 60 "$work/run.log"
        return 1
    fi
    # What the seeds and the kept inputs reach is known; the merge adds to it, named by content,
    # the inputs of the new and the tree's runs that reach more.
    cp "$seeds"/* "$work/known/"
    cp -n "$grown"/* "$work/known/" 2>/dev/null || true
    ls "$work/known" >"$work/before"
    "$tree/fuzz/$name" -merge=1 -timeout=10 -rss_limit_mb=2048 "$work/known" "$work/new" "$ran" \
        >"$work/merge.log" 2>&1 || { echo "$name: merge failed"; tail -n 20 "$work/merge.log"; return 1; }
    local added=0
    for input in "$work/known"/*; do
        grep -qxF "$(basename "$input")" "$work/before" && continue
        cp "$input" "$grown/"
        added=$((added + 1))
    done
    echo "$name: $added inputs kept, $(grep -o 'cov: [0-9]*' "$work/run.log" | tail -n 1)"
    rm -rf "$work"
}
export -f grow
export root tree seconds

# Each target is a link, named after it, to the one program of them all.
find "$tree/fuzz" -maxdepth 1 -name '*_fuzz' -xtype f -executable -printf '%f\n' | sort |
    xargs -P "$jobs" -I{} bash -c 'grow "$1"' _ {}
