#!/usr/bin/env bash
# XML wrapper benchmark. An update list of 10,000 and of 100,000 entries
# (four elements and seven attributes each, as the configuration builder
# writes them; about 1,000,000 values at the larger size) is read, every
# entry's value read, one entry added and the list written, by the XML
# wrapper (`xml_bench readwrite`, a whole process, start-up included)
# beside its floor: Python's xml.etree doing the same (floor.py). The two
# run in turn after a warm-up pair; printed are the medians of
# VRN_BENCH_RUNS runs (default 5) of wall and CPU time, the medians of the
# pairwise ratios, each side's peak memory, and the comparison of the two
# outputs in full (compare.py). Prints figures; asserts nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
bin="$bdir/bench/xml/xml_bench"
[ -x "$bin" ] || { echo "missing $bin (build with -DVRN_BENCH=ON)"; exit 1; }
# The interpreter itself, not a version manager's launcher in front of it.
py=$(python3 -c 'import sys; print(sys.executable)')
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wrapper() { "$bin" readwrite "$list" "$work/wrapper.xml"; }
floor() { "$py" "$here/floor.py" "$list" "$work/floor.xml"; }

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios"
for n in 10000 100000; do
  list="$work/updatelist_$n.xml"
  "$bin" write "$n" "$list" >/dev/null
  alternate_cpu "$runs" true wrapper true floor
  printf -- "-- %d entries (%d KiB)\n" "$n" $(( $(stat -c %s "$list") / 1024 ))
  printf "wrapper:        %7.3f s wall %7.3f s cpu %8s KiB peak\n" "$MED_A" "$CPU_A" "$(peak_kb "$bin" readwrite "$list" "$work/wrapper.xml")"
  printf "python3 etree:  %7.3f s wall %7.3f s cpu %8s KiB peak\n" "$MED_B" "$CPU_B" "$(peak_kb "$py" "$here/floor.py" "$list" "$work/floor.xml")"
  printf "wrapper/etree:  %7.2fx wall  %6.2fx cpu\n" "$RATIO" "$CPU_RATIO"
  "$py" "$here/compare.py" "$list" "$work/wrapper.xml" "$work/floor.xml" || true
done
