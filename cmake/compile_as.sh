#!/usr/bin/env bash
# compile_as.sh TREE_COMPILER COMPILER COMMAND...: runs COMMAND, a compile of the tree's compiler
# (behind its launcher), with its first word that is TREE_COMPILER replaced by COMPILER.
set -euo pipefail
tree_compiler=$1 compiler=$2
shift 2
command=("$@")
for i in "${!command[@]}"; do
    if [ "${command[$i]}" = "$tree_compiler" ]; then
        command[$i]=$compiler
        break
    fi
done
# For "-include HEADER", clang reads HEADER.gch when it exists, also while it builds that file anew
# from g++'s command line, which then becomes a small header chained to the stale one: the stale
# one goes first.
for i in "${!command[@]}"; do
    if [ "${command[$i]}" = -o ] && [[ "${command[$((i + 1))]:-}" == *.gch ]]; then
        rm -f "${command[$((i + 1))]}"
    fi
done
exec "${command[@]}"
