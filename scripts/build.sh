#!/usr/bin/env bash
# Configures and builds the tool set in _build/ (or $VRN_BUILD_DIR), with
# $VRN_JOBS parallel jobs (default: the number of processors).
#   build.sh [CMAKE_OPTION...] [--target TARGET...]
# The options go to the configure step; without --target everything is
# built, with it only the named targets and what they need.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build}
jobs=${VRN_JOBS:-$(nproc)}
options=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    shift
    targets=("$@")
    break
  fi
  options+=("$1")
  shift
done
cmake -S "$top" -B "$bdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$bdir" -j"$jobs" --target "${targets[@]}"
else
  cmake --build "$bdir" -j"$jobs"
fi
