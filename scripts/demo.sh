#!/usr/bin/env bash
# Fresh machine to the tool set's main job: installs what is needed, builds
# the three programs the road runs (not the tests; scripts/test.sh builds
# everything), copies the example installation to a temporary folder,
# creates and seeds its embedded store, and runs the Quillex settings road
# on it (scripts/demo_road.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" --target vrn-cs ztl-vrn-qx-initialization ztl-vrn-qx-exportconfig
bdir=${VRN_BUILD_DIR:-$top/_build}
work=$(mktemp -d /tmp/vrn-demo.XXXXXX)
exec bash "$top/scripts/demo_road.sh" "$bdir" "$work"
