#!/usr/bin/env bash
# Fresh machine to the tool set's main job, on a temporary embedded store.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
work=$(mktemp -d)
echo "Working in $work"
echo "Nothing but the platform layer is built yet; its tests:"
(cd "$bdir" && ctest --output-on-failure)
