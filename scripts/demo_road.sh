#!/usr/bin/env bash
# The road of one initialization on the example installation:
#   demo_road.sh BUILD_DIR WORKDIR
# Copies examples/installation to WORKDIR, creates and seeds its store,
# uploads the example "qxinit.ini" (csinit), prints the settings tree
# (dump), writes the file back from the store (csload), exports the
# component's settings, and prints where every file is.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR WORKDIR" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
bdir=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)

vrn_cs="$bdir/platform/rb/vrn_cs/vrn-cs"
init="$bdir/initialization/ztl-vrn-qx-initialization"
export_cmd="$bdir/export_config/ztl-vrn-qx-exportconfig"

cp -r "$top/examples/installation/." "$work/"
mkdir -p "$work/approot/config"
rm -f "$work/store.db" "$work/store.db-wal" "$work/store.db-shm"
"$vrn_cs" init "$work/store.db"
"$vrn_cs" load "$work/store.db" "$work/seed.cs"

export VRN_CONNECTION_FILE="$work/connections.ini"
export VRN_LOG_FILE="$work/log.txt"

echo "== csinit: upload the example qxinit.ini into the store"
cp "$work/qxinit.ini" "$work/approot/config/qxinit.ini"
"$init" csinit
echo "-- change counter and process items in the store:"
"$vrn_cs" dump "$work/store.db" qx-private-data/qx/counter
"$vrn_cs" dump "$work/store.db" process-configurations/qx/items | head -8

echo "== dump: the settings tree loaded from the store (first lines)"
"$init" dump > "$work/dump.txt"
head -n 12 "$work/dump.txt" | tr -d '\r'
echo "..."

echo "== csload: write qxinit.ini back from the store"
mv "$work/approot/config/qxinit.ini" "$work/uploaded-qxinit.ini"
"$init" csload
if cmp -s "$work/uploaded-qxinit.ini" "$work/approot/config/qxinit.ini"; then
  echo "-- the written file equals the uploaded one"
else
  echo "-- the written file differs from the uploaded one:"
  diff "$work/uploaded-qxinit.ini" "$work/approot/config/qxinit.ini" || true
fi

if [ -x "$export_cmd" ]; then
  echo "== ztl-vrn-qx-exportconfig: export every Quillex component"
  mkdir -p "$work/export"
  "$export_cmd" "$work/export" ini
fi

echo "== Files"
echo "store:            $work/store.db"
echo "connection file:  $work/connections.ini"
echo "uploaded file:    $work/uploaded-qxinit.ini"
echo "written file:     $work/approot/config/qxinit.ini"
echo "tree dump:        $work/dump.txt"
[ -d "$work/export" ] && echo "export:           $(ls "$work"/export/* 2>/dev/null | tr '\n' ' ')"
echo "log:              $work/log.txt"
