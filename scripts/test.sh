#!/usr/bin/env bash
# Fresh machine to green: installs what is needed, builds, runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" -DVRN_WERROR=ON
bdir=${VRN_BUILD_DIR:-$top/_build}
cd "$bdir"
ctest --output-on-failure -j"$(nproc)"
