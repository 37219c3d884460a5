#!/usr/bin/env bash
# Export benchmark: one exported component whose private key tree holds
# 100,000 and 1,000,000 values (records of ten values under User.Printers,
# described by MetaData so that all of them reach the file), exported with
# ztl-vrn-qx-exportconfig, beside the sqlite3 command-line tool reading the
# same rows of the subtree out of the store file into a file. The two run
# in turn; the medians of VRN_BENCH_RUNS runs (default 5) are printed with
# the median of the pairwise ratios. Prints figures; asserts nothing.
# VRN_EXPORT_BENCH_RECORDS="5000" runs one size (records of ten values);
# VRN_EXPORT_BENCH_WRAP="perf record -g" wraps the export; KEEP_WORK=1
# keeps the work folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/vrn_cs/vrn-cs
export_program=$bdir/export_config/ztl-vrn-qx-exportconfig
for p in "$cs" "$export_program"; do
  [ -x "$p" ] || { echo "build the programs first ($p missing)"; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 1; }
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

runs=${VRN_BENCH_RUNS:-5}

mkdir -p "$work/approot/messages" "$work/out"
cp "$top/resources/messages/general.msg" "$work/approot/messages/"
cat > "$work/connections.ini" <<INI
[qx]
application-root = approot
store = store.db
component-id = /bench/qx
INI
export VRN_CONNECTION_FILE=$work/connections.ini
export VRN_LOG_FILE=$work/export.log

# The component, its process configuration (the example installation's
# items) and a private key tree of RECORDS records with ten values each.
gen_seed() {
  cat <<'CS'
[component-info/bench]
component-id = /bench/qx
installation-name = bench
management-type = Configurations
product = Quillex Server
CS
  awk '/^\[/ { on = ($0 ~ /^\[process-configurations\/qx[]\/]/) }
       on { sub(/component-id = .*/, "component-id = /bench/qx"); print }' "$top/examples/installation/seed.cs"
  awk -v records="$1" 'BEGIN {
    print "[qx-private-data/qx/MetaData/printer]"
    print "Path = sUser.Printers"
    print "AttrNo = i9"
    split("Host Port Queue Driver Location Duplex Copies Tray Owner", names, " ")
    split("String Int String String String Int Int Int String", types, " ")
    for (i = 1; i <= 9; i++) {
      printf "[qx-private-data/qx/MetaData/printer/Attr%d]\nName = s%s\nType = s%s\n", i, names[i], types[i]
    }
    for (r = 0; r < records; r++) {
      printf "[qx-private-data/qx/User/Printers/p%06d]\n", r
      print "RecordType = sprinter"
      printf "Host = sprinter%d.example.org\n", r
      printf "Port = i%d\n", 9100 + r % 100
      printf "Queue = squeue-%d\n", r % 17
      printf "Driver = sPostScript level %d\n", 1 + r % 3
      printf "Location = sbuilding %d, floor %d\n", r % 9, r % 5
      printf "Duplex = i%d\n", r % 2
      printf "Copies = i%d\n", 1 + r % 4
      printf "Tray = i%d\n", r % 3
      printf "Owner = suser%d\n", r % 50
    }
  }'
}

# The same rows read by sqlite3: every value of the private key subtree.
read_sql="WITH RECURSIVE sub(id) AS (
  SELECT id FROM node WHERE parent = (SELECT id FROM node WHERE parent = 0 AND name_fold = 'qx-private-data')
    AND name_fold = 'qx'
  UNION ALL SELECT n.id FROM node n JOIN sub ON n.parent = sub.id)
SELECT n.name, v.name, v.data FROM sub JOIN node n ON n.id = sub.id JOIN value v ON v.node = sub.id
ORDER BY v.node, v.seq;"

run_export() { ${VRN_EXPORT_BENCH_WRAP:-} "$export_program" "$work/out" ini > "$work/export.out"; }
run_select() { sqlite3 "$work/store.db" "$read_sql" > "$work/rows.txt"; }
clean_out() { rm -f "$work/out"/*; }

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios"
printf "%-8s %10s %12s %12s %8s\n" values "export s" "sqlite3 s" "file bytes" "ratio"
sizes=${VRN_EXPORT_BENCH_RECORDS:-10000 100000}
for records in $sizes; do
  values=$((records * 10))
  gen_seed "$records" > "$work/seed.cs"
  rm -f "$work/store.db" "$work/store.db-wal" "$work/store.db-shm" "$work/out"/*
  "$cs" init "$work/store.db"
  "$cs" load "$work/store.db" "$work/seed.cs"
  alternate "$runs" clean_out run_export true run_select
  grep -q "Operation succeeded" "$work/export.out" || { echo "export failed:"; cat "$work/export.out" "$work/export.log"; exit 1; }
  bytes=$(wc -c < "$work/out/qxinit_bench.ini")
  printf "%-8s %10s %12s %12s %7sx\n" "$values" "$MED_A" "$MED_B" "$bytes" "$RATIO"
  eval "export_$records=$MED_A"
done
set -- $sizes
if [ $# -ge 2 ]; then
  first=$1; last=${!#}
  a=$(eval echo "\$export_$first"); b=$(eval echo "\$export_$last")
  echo "export growth from $((first * 10)) to $((last * 10)) values: $(growth "$a" "$b") ($(growth "$first" "$last") is linear)"
fi
