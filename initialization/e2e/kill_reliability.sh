#!/usr/bin/env bash
# Reliability of the upload against SIGKILL: uploads a large "qxinit.ini"
# (csinit) again and again into a fresh copy of the example store, kills the
# program at a random moment of each run, and checks that the store is then
# wholly as before or wholly as after a complete upload, never in between.
#   kill_reliability.sh [ITERATIONS (50)] [SETTINGS (50000)]
# Uses the build in $VRN_BUILD_DIR (default _build). Exit 1 on any store in
# between. Not part of the CTest run (a short version of it is).
set -euo pipefail
iterations=${1:-50}
settings=${2:-50000}
top=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/vrn_cs/vrn-cs
init=$bdir/initialization/ztl-vrn-qx-initialization
for p in "$cs" "$init"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$top/examples/installation/." "$work/"
mkdir -p "$work/approot/config"
"$cs" init "$work/store.db" >/dev/null
"$cs" load "$work/store.db" "$work/seed.cs" >/dev/null
export VRN_CONNECTION_FILE="$work/connections.ini" VRN_LOG_FILE="$work/log.txt"
{
  cat "$top/examples/installation/qxinit.ini"
  awk -v settings="$settings" 'BEGIN {
    sep = ";------------------------------------------------------------------"
    attrs = 50; records = int(settings / attrs)
    printf "%s\n;\tmetadata for bulk items.\n%s\n\n[bulk]\npath = User.Bulk\nrecordtype = metadata\nattrno = %d\n", sep, sep, attrs
    for (a = 1; a <= attrs; a++) printf "name%d = Setting%d\ntype%d = %s\n", a, a, a, (a % 2 ? "Int" : "String")
    printf "%s\n%s\n", sep, sep
    for (r = 0; r < records; r++) {
      printf "\n[record%06d]\nrecordtype = bulk\n", r
      for (a = 1; a <= attrs; a++) {
        if (a % 2) printf "setting%d = %d\n", a, r * 1000 + a
        else printf "setting%d = text-%d-%d\n", a, r, a
      }
    }
  }'
} > "$work/approot/config/qxinit.ini"

cp "$work/store.db" "$work/pristine.db"
"$cs" dump "$work/store.db" > "$work/before.txt"
start=$(date +%s%N)
"$init" csinit >/dev/null
full_ms=$(( ($(date +%s%N) - start) / 1000000 ))
"$cs" dump "$work/store.db" > "$work/after.txt"
echo "full upload of $settings settings: ${full_ms} ms"

restore() {
  rm -f "$work/store.db" "$work/store.db-wal" "$work/store.db-shm"
  cp "$work/pristine.db" "$work/store.db"
}

killed=0 completed=0 bad=0
for ((i = 1; i <= iterations; i++)); do
  restore
  delay_ms=$(( RANDOM % (full_ms + 1) ))
  "$init" csinit >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
  if kill -KILL "$pid" 2>/dev/null; then :; fi
  if { wait "$pid"; } 2>/dev/null; then status=0; else status=$?; fi
  "$cs" dump "$work/store.db" > "$work/now.txt"
  if [ "$status" -eq 137 ]; then
    killed=$((killed + 1))
    if cmp -s "$work/now.txt" "$work/before.txt" || cmp -s "$work/now.txt" "$work/after.txt"; then :; else
      bad=$((bad + 1)); echo "run $i: killed after ${delay_ms} ms, the store is in between"
      cp "$work/now.txt" "/tmp/vrn-kill-in-between-$i.txt"
    fi
  else
    completed=$((completed + 1))
    if ! cmp -s "$work/now.txt" "$work/after.txt"; then
      bad=$((bad + 1)); echo "run $i: completed with status $status, the store is not as after"
    fi
  fi
done
echo "$iterations runs: $killed killed, $completed completed, $bad in between"
[ "$bad" -eq 0 ]
