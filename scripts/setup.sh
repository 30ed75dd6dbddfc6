#!/usr/bin/env bash
# Everything a fresh Debian 12 machine needs before building.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
