#!/usr/bin/env bash
# Builds the benchmarks and runs every bench/<area>/run.sh (or the ones
# named as arguments). Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
export VRN_BUILD_DIR=${VRN_BENCH_BUILD_DIR:-$top/_build-bench}
bash "$top/scripts/build.sh" -DVRN_BENCH=ON -DCMAKE_BUILD_TYPE=Release
areas=("$@")
if [ ${#areas[@]} -eq 0 ]; then
  for d in "$top"/bench/*/; do areas+=("$(basename "$d")"); done
fi
for a in "${areas[@]}"; do
  [ -f "$top/bench/$a/run.sh" ] || continue
  echo "== $a"
  VRN_BUILD_DIR=$VRN_BUILD_DIR bash "$top/bench/$a/run.sh"
done
