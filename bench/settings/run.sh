#!/usr/bin/env bash
# Attribute file benchmark: saving and reading a file of 10,000, 100,000
# and 1,000,000 records (VRN_SETTINGS_BENCH_RECORDS), each beside Python's
# configparser writing and reading the same settings. Each pair runs in
# turn; the medians of VRN_BENCH_RUNS runs (default 5) are printed with the
# medians of the pairwise ratios of wall and of CPU time (floor / ours: how
# many times faster) and the peak memory of each side. Outputs are compared
# in full: the settings of the two written files, read back by configparser;
# every write with the first; the records as our reader and configparser
# read them. Then name-table lookups per second. Prints figures; asserts
# nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
bin="$bdir/bench/settings/settings_bench"
floor="$top/bench/settings/floor.py"
[ -x "$bin" ] || { echo "build with -DVRN_BENCH=ON first ($bin missing)"; exit 1; }
py=$(real_python3)
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ours_save() { peak "$bin" save "$n" "$work/ours.ini"; }
floor_write() { peak "$py" "$floor" write "$n" "$work/floor.ini"; }
ours_load() { peak "$bin" load "$work/ours.ini"; }
floor_read() { peak "$py" "$floor" read "$work/ours.ini"; }
check_write() {
  if [ ! -f "$work/floor.ref" ]; then cp "$work/floor.ini" "$work/floor.ref"; fi
  same "configparser's file" "$work/floor.ini" "$work/floor.ref"
}
check_save() {
  if [ ! -f "$work/ours.ref" ]; then
    cp "$work/ours.ini" "$work/ours.ref"
    "$py" "$floor" rows "$work/ours.ref" > "$work/ours.rows"
    "$py" "$floor" rows "$work/floor.ref" > "$work/floor.rows"
    same "the settings of the two files" "$work/ours.rows" "$work/floor.rows"
  fi
  same "the saved file" "$work/ours.ini" "$work/ours.ref"
}
# The records as each reader sees them (the first read of each size).
check_read() {
  [ -f "$work/read.checked" ] && return 0
  "$bin" rows "$work/ours.ini" | grep '^printer[0-9]' > "$work/ours.read"
  "$py" "$floor" rows "$work/ours.ini" | grep '^printer[0-9]' > "$work/floor.read"
  same "the records read" "$work/ours.read" "$work/floor.read"
  : > "$work/read.checked"
}

echo "configparser through $py"
echo "medians of $runs runs each, commands in turn; faster = median of the pairwise ratios configparser / ours (wall, cpu); peak resident memory"
printf "%-8s %-6s %9s %9s %7s %7s %9s %9s %10s\n" records work ours python wall cpu mem mem-py "file bytes"
for n in ${VRN_SETTINGS_BENCH_RECORDS:-10000 100000 1000000}; do
  rm -f "$work"/*.ref "$work/read.checked"
  # floor first: the ratio printed is how many times faster ours is
  alternate "$runs" true floor_write true ours_save check_write check_save
  bytes=$(wc -c < "$work/ours.ref")
  printf "%-8s %-6s %9s %9s %6sx %6sx %9s %9s %10s\n" "$n" write "$MED_B" "$MED_A" "$RATIO" "$CPU_RATIO" "$(mib "$MEM_B")" "$(mib "$MEM_A")" "$bytes"
  alternate "$runs" true floor_read true ours_load check_read true
  printf "%-8s %-6s %9s %9s %6sx %6sx %9s %9s\n" "$n" read "$MED_B" "$MED_A" "$RATIO" "$CPU_RATIO" "$(mib "$MEM_B")" "$(mib "$MEM_A")"
done
"$bin" names
