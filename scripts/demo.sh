#!/usr/bin/env bash
# Fresh machine to the tool set's main job: installs what is needed, builds,
# copies the example installation to a temporary folder, creates and seeds
# its embedded store, and runs the Quillex settings road on it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
work=$(mktemp -d /tmp/vrn-demo.XXXXXX)
if [ -f "$top/scripts/demo_road.sh" ]; then
  exec bash "$top/scripts/demo_road.sh" "$bdir" "$work"
fi
cp -r "$top/examples/installation/." "$work/"
vrn_cs="$bdir/vrn_cs/vrn-cs"
"$vrn_cs" init "$work/store.db"
"$vrn_cs" load "$work/store.db" "$work/seed.cs"
echo "== The seeded store ($work/store.db):"
"$vrn_cs" dump "$work/store.db" component-info
echo "== A statistics report:"
cp -r "$top/examples/statistics" "$work/statistics"
"$bdir/statistics/ztl-vrn-qx-statistics-reporting-cli" "$work/statistics/report.ini"
echo "Files are in $work"
