#!/usr/bin/env bash
# Update list read + add + write at 10,000, 30,000 and 100,000 entries
# (four elements each, as the configuration builder writes them), beside
# Python's xml.etree reading, walking and writing the same file. Prints the
# figures and the time per entry, so that the growth with the size shows.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
bin="$bdir/bench/xml/xml_bench"
[ -x "$bin" ] || { echo "missing $bin (build with -DVRN_BENCH=ON)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for n in 10000 30000 100000; do
  f="$tmp/updatelist_$n.xml"
  "$bin" write "$n" "$f" >"$tmp/w.txt"
  echo "-- $n entries ($(( $(stat -c %s "$f") / 1024 )) KiB)"
  cat "$tmp/w.txt"
  "$bin" readwrite "$f" "$tmp/out.xml" | tee "$tmp/r.txt"
  python3 - "$f" "$tmp/out_py.xml" <<'PY'
import sys, time
import xml.etree.ElementTree as ET
t0, p0 = time.perf_counter(), time.process_time()
tree = ET.parse(sys.argv[1])
root = tree.getroot()
t1 = time.perf_counter()
entries = 0
size = 0
for update in root:
    size += len(update.attrib.get("value", ""))
    entries += 1
e = ET.SubElement(root, "update", {"name": "x", "value": "1"})
t2 = time.perf_counter()
tree.write(sys.argv[2], encoding="UTF-8", xml_declaration=True)
t3, p3 = time.perf_counter(), time.process_time()
print("python3 xml.etree read: %.1f ms, walk+add: %.1f ms, write: %.1f ms, total %.1f ms wall, "
      "%.1f ms cpu, %d entries" % ((t1 - t0) * 1e3, (t2 - t1) * 1e3, (t3 - t2) * 1e3,
                                  (t3 - t0) * 1e3, (p3 - p0) * 1e3, entries))
PY
  awk -v n="$n" '/total/ { for (i = 1; i <= NF; i++) if ($i == "total") printf "wrapper per entry: %.2f us\n", $(i+1) * 1000 / n }' "$tmp/r.txt"
done
