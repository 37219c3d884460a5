#!/usr/bin/env bash
# Export benchmark: one exported component whose private key tree holds
# 100,000 and 1,000,000 values (records of ten values under User.Printers,
# described by MetaData so that all of them reach the file), exported with
# ztl-vrn-qx-exportconfig, beside the sqlite3 command-line tool reading the
# same rows of the subtree out of the store file into a file. Two record
# shapes: wide records of ten values and narrow records of four. The two
# run in turn; the medians of VRN_BENCH_RUNS runs (default 5) are printed
# with the medians of the pairwise ratios of wall and of CPU time and the
# peak memory of each side. Every exported file is compared in full with
# the first, whose records are compared with the rows sqlite3 reads, and
# every sqlite3 output with its first. Prints figures; asserts nothing.
# VRN_EXPORT_BENCH_VALUES="50000" runs one size; VRN_EXPORT_BENCH_SHAPES
# the values per record (default "10 4");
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
# items) and a private key tree of RECORDS records of PER values each.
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
  awk -v records="$1" -v per="$2" 'BEGIN {
    print "[qx-private-data/qx/MetaData/printer]"
    print "Path = sUser.Printers"
    printf "AttrNo = i%d\n", per - 1
    split("Host Port Queue Driver Location Duplex Copies Tray Owner", names, " ")
    split("String Int String String String Int Int Int String", types, " ")
    for (i = 1; i < per; i++) {
      printf "[qx-private-data/qx/MetaData/printer/Attr%d]\nName = s%s\nType = s%s\n", i, names[i], types[i]
    }
    for (r = 0; r < records; r++) {
      printf "[qx-private-data/qx/User/Printers/p%06d]\n", r
      print "RecordType = sprinter"
      printf "Host = sprinter%d.example.org\n", r
      printf "Port = i%d\n", 9100 + r % 100
      printf "Queue = squeue-%d\n", r % 17
      if (per < 10) continue
      printf "Driver = sPostScript level %d\n", 1 + r % 3
      printf "Location = sbuilding %d, floor %d\n", r % 9, r % 5
      printf "Duplex = i%d\n", r % 2
      printf "Copies = i%d\n", 1 + r % 4
      printf "Tray = i%d\n", r % 3
      printf "Owner = suser%d\n", r % 50
    }
  }'
}

# The same rows read by sqlite3: every value of the private key subtree,
# key by key as the subtree's keys are found (each key's values through the
# value walk index, in their order), which on this store is the order of
# the keys' numbers, as the check below shows; no sort and no scan of
# values outside the subtree.
subtree_sql="WITH RECURSIVE sub(id) AS (
  SELECT id FROM node WHERE parent = (SELECT id FROM node WHERE parent = 0 AND name_fold = 'qx-private-data')
    AND name_fold = 'qx'
  UNION ALL SELECT n.id FROM node n JOIN sub ON n.parent = sub.id)"
read_sql="$subtree_sql
SELECT n.name, v.name, v.data FROM sub CROSS JOIN node n ON n.id = sub.id CROSS JOIN value v ON v.node = sub.id;"
ordered_sql="$subtree_sql
SELECT n.name, v.name, v.data FROM sub JOIN node n ON n.id = sub.id JOIN value v ON v.node = sub.id
ORDER BY v.node, v.seq;"

run_export() { peak ${VRN_EXPORT_BENCH_WRAP:-} "$export_program" "$work/out" ini > "$work/export.out"; }
run_select() { peak sqlite3 "$work/store.db" "$read_sql" > "$work/rows.txt"; }
clean_out() { rm -f "$work/out"/*; }

# The records of an exported file as rows "p000001|host|sprinter1...".
file_rows() {
  awk '/^\[/ { rec = ($0 ~ /^\[p[0-9]+\]$/) ? substr($0, 2, length($0) - 2) : ""; next }
       rec != "" && / = / { i = index($0, " = "); print rec "|" substr($0, 1, i - 1) "|" substr($0, i + 3) }' "$1"
}
# The same of the rows sqlite3 reads: names in lower case, the type mark gone.
select_rows() {
  awk -F '|' '$1 ~ /^p[0-9]+$/ { print $1 "|" tolower($2) "|" substr($0, length($1) + length($2) + 4) }' "$1"
}
check_export() {
  grep -q "Operation succeeded" "$work/export.out" || { echo "export failed:"; cat "$work/export.out" "$work/export.log"; exit 1; }
  if [ ! -f "$work/export.ref" ]; then
    file_rows "$work/out/qxinit_bench.ini" | LC_ALL=C sort > "$work/file.rows"
    same "the exported records" "$work/file.rows" "$work/select.rows"
    cp "$work/out/qxinit_bench.ini" "$work/export.ref"
  fi
  same "the export" "$work/out/qxinit_bench.ini" "$work/export.ref"
}
check_select() { same "sqlite3's rows" "$work/rows.txt" "$work/rows.ref"; }

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios (wall, cpu); peak resident memory"
printf "%-7s %-8s %8s %8s %6s %6s %8s %8s %10s\n" per-rec values export sqlite3 wall cpu mem mem-sql "file bytes"
sizes=${VRN_EXPORT_BENCH_VALUES:-100000 1000000}
for per in ${VRN_EXPORT_BENCH_SHAPES:-10 4}; do
for values in $sizes; do
  records=$((values / per))
  gen_seed "$records" "$per" > "$work/seed.cs"
  rm -f "$work/store.db" "$work/store.db-wal" "$work/store.db-shm" "$work/out"/* "$work/export.ref"
  "$cs" init "$work/store.db"
  "$cs" load "$work/store.db" "$work/seed.cs"
  sqlite3 "$work/store.db" "$read_sql" > "$work/rows.ref"
  sqlite3 "$work/store.db" "$ordered_sql" > "$work/rows.ordered"
  same "sqlite3's rows in the keys' order" "$work/rows.ref" "$work/rows.ordered"
  [ -n "${plan_shown:-}" ] || { query_plan "$work/store.db" "$read_sql"; plan_shown=1; }
  select_rows "$work/rows.ref" | LC_ALL=C sort > "$work/select.rows"
  alternate "$runs" clean_out run_export true run_select check_export check_select
  bytes=$(wc -c < "$work/export.ref")
  printf "%-7s %-8s %8s %8s %5sx %5sx %8s %8s %10s\n" "$per" "$values" "$MED_A" "$MED_B" "$RATIO" "$CPU_RATIO" "$(mib "$MEM_A")" "$(mib "$MEM_B")" "$bytes"
  eval "export_${per}_$values=$MED_A"
done
set -- $sizes
if [ $# -ge 2 ]; then
  first=$1; last=${!#}
  a=$(eval echo "\$export_${per}_$first"); b=$(eval echo "\$export_${per}_$last")
  echo "export growth at $per per record from $first to $last values: $(growth "$a" "$b") ($(growth "$first" "$last") is linear)"
fi
done
