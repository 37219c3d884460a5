#!/usr/bin/env bash
# Fresh machine to green: installs what is needed, builds, runs every test.
# $VRN_JOBS caps the parallel build jobs and tests (default: the number of
# processors); $VRN_BUILD_DIR names the build folder (default _build/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" -DVRN_WERROR=ON
bdir=${VRN_BUILD_DIR:-$top/_build}
jobs=${VRN_JOBS:-$(nproc)}
cd "$bdir"
ctest --output-on-failure -j"$jobs"
