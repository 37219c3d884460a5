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

vrn_cs="$bdir/vrn_cs/vrn-cs"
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

# Names a file only when the run made it: a run that goes well writes no
# log records of note, so there may be no log file.
show() {
  if [ -e "$2" ]; then
    printf '%-18s%s\n' "$1:" "$2"
  fi
}

echo "== Files"
show "store" "$work/store.db"
show "connection file" "$work/connections.ini"
show "uploaded file" "$work/uploaded-qxinit.ini"
show "written file" "$work/approot/config/qxinit.ini"
show "tree dump" "$work/dump.txt"
for f in "$work"/export/*; do
  show "export" "$f"
done
show "log" "$work/log.txt"
