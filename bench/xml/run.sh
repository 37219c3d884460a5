#!/usr/bin/env bash
# XML wrapper benchmark. An update list of 10,000 and of 100,000 entries
# (four elements and seven attributes each, as the configuration builder
# writes them; about 1,000,000 values at the larger size) is read, every
# entry's value read, one entry added and the list written, by the XML
# wrapper (`xml_bench readwrite`, a whole process, start-up included)
# beside its floor: Python's xml.etree doing the same (floor.py). The two
# run in turn (bench/lib.sh alternate) after a warm-up pair; printed are
# the medians of VRN_BENCH_RUNS runs (default 5) of wall and CPU time, the
# medians of the pairwise ratios, and each side's peak memory over the
# timed runs. Every output of every run is compared in full, and a
# difference stops the benchmark: the wrapper's byte for byte with what
# the layout rules say it must write (compare.py expect), the floor's first
# one as a tree with that, and each later one byte for byte with the first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
bin="$bdir/bench/xml/xml_bench"
[ -x "$bin" ] || { echo "missing $bin (build with -DVRN_BENCH=ON)"; exit 1; }
py=$(real_python3)
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wrapper() { peak "$bin" readwrite "$list" "$work/wrapper.xml"; }
floor() { peak "$py" "$here/floor.py" "$list" "$work/floor.xml"; }
check_wrapper() { same "wrapper ($n entries)" "$work/expected.xml" "$work/wrapper.xml"; }
check_floor() {
  if [ -f "$work/floor-first.xml" ]; then
    same "xml.etree ($n entries)" "$work/floor-first.xml" "$work/floor.xml"
  else
    "$py" "$here/compare.py" trees "$work/expected.xml" "$work/floor.xml" || exit 1
    cp "$work/floor.xml" "$work/floor-first.xml"
  fi
}

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios"
printf "%-8s %9s %8s %8s %8s %8s %8s %7s %9s %9s\n" entries KiB "wall s" "etree s" ratio "cpu s" "etree s" ratio \
  peak "etree pk"
for n in ${VRN_XML_BENCH_ENTRIES:-10000 100000}; do
  list="$work/updatelist_$n.xml"
  "$bin" write "$n" "$list" >/dev/null
  "$py" "$here/compare.py" expect "$list" "$work/expected.xml"
  rm -f "$work/floor-first.xml"
  alternate "$runs" true wrapper true floor check_wrapper check_floor
  printf "%-8s %9d %8s %8s %7sx %8s %8s %6sx %9s %9s\n" "$n" $(( $(stat -c %s "$list") / 1024 )) \
    "$MED_A" "$MED_B" "$RATIO" "$CPU_A" "$CPU_B" "$CPU_RATIO" "$(mib "$MEM_A")" "$(mib "$MEM_B")"
done
echo "(every output compared in full: the wrapper's byte for byte, xml.etree's as a tree)"
