#!/usr/bin/env bash
# Configures and builds the tool set in _build/ (or $VRN_BUILD_DIR), with
# $VRN_JOBS parallel jobs (default: the number of processors).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build}
jobs=${VRN_JOBS:-$(nproc)}
cmake -S "$top" -B "$bdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$bdir" -j"$jobs"
