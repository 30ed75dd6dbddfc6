#!/usr/bin/env bash
# The benchmark smoke run: every benchmark that FILTER (a benchmark filter) leaves runs once,
# briefly, so that one that crashes or fails fails the run. Sixteen families of benchmarks (the
# part of a name before its first "/") run per process, JOBS processes at a time: in one process
# the run kept all processors but one idle for over a minute, and each process takes half a
# second to start (the image library's dependencies), so that eight per process spent a tenth of
# a two-processor run starting. Each process logs into DIR; a failing one's log ends are printed,
# and so is any benchmark that no process ran.
# Usage: bench-smoke.sh PROGRAM FILTER JOBS DIR
set -euo pipefail
families_per_process=16

if [ "$1" = --batch ]; then
    # --batch PROGRAM DIR FAMILY...: runs the listed benchmarks of those families.
    program=$2 dir=$3
    shift 3
    names=$(printf '%s\n' "$@" |
        awk -F/ 'NR == FNR { wanted[$1]; next } $1 in wanted' - "$dir/names.txt" |
        sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd'|')
    log=$(mktemp "$dir/batch.XXXXXX")
    if ! "$program" --benchmark_min_time=0.01 --benchmark_filter="^($names)\$" >"$log" 2>&1; then
        tail -n 30 "$log"
        echo "a benchmark of $* failed"
        exit 1
    fi
    exit 0
fi

program=$1 filter=$2 jobs=$3 dir=$4
rm -rf "$dir"
mkdir -p "$dir"
"$program" --benchmark_list_tests --benchmark_filter="$filter" >"$dir/names.txt"
awk -F/ '!seen[$1]++ { print $1 }' "$dir/names.txt" |
    xargs -P "$jobs" -n "$families_per_process" bash "$0" --batch "$program" "$dir"
# Each result line starts with its benchmark's name.
awk 'NR == FNR { wanted[$1]; next } { ran[$1] } END {
        for (name in wanted) if (!(name in ran)) { print "not run: " name; missing = 1 }
        exit missing
    }' "$dir/names.txt" "$dir"/batch.*
