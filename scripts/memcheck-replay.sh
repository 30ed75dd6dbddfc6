#!/usr/bin/env bash
# Replays a fuzz target's inputs under valgrind's memcheck. The first run leaves out the origins
# of uninitialised values (--track-origins), which only say where such a value came from and cost
# a quarter of the run; memcheck finds the same errors without them. A failing run is repeated
# with them, so that the report still names each value's origin.
# Usage: memcheck-replay.sh VALGRIND PROGRAM ARGUMENT...
set -uo pipefail
valgrind=$1
shift
options=(--error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite --quiet)
"$valgrind" "${options[@]}" "$@" && exit 0
echo "failed: repeating with the origins of uninitialised values"
"$valgrind" "${options[@]}" --track-origins=yes "$@"
status=$?
# A failure that does not come back still fails the test.
[ "$status" -ne 0 ] || status=1
exit "$status"
