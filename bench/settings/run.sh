#!/usr/bin/env bash
# Attribute file write/read at 10,000 and 100,000 records, beside Python's
# configparser reading the same files; name-table lookups per second.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
bin="$bdir/bench/settings/settings_bench"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for n in 10000 100000; do
  f="$tmp/qxinit_$n.ini"
  echo "-- $n records ($(( $("$bin" write "$n" "$f" >"$tmp/w.txt"; stat -c %s "$f") / 1024 )) KiB)"
  cat "$tmp/w.txt"
  "$bin" read "$f"
  python3 - "$f" <<'PY'
import configparser, sys, time
t0, p0 = time.perf_counter(), time.process_time()
c = configparser.ConfigParser(interpolation=None)
c.read(sys.argv[1])
t1, p1 = time.perf_counter(), time.process_time()
print("python3 configparser read: %.1f ms wall, %.1f ms cpu, %d sections" % ((t1 - t0) * 1000, (p1 - p0) * 1000, len(c.sections())))
PY
done
"$bin" names
