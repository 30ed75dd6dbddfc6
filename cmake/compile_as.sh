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
exec "${command[@]}"
