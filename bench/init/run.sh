#!/usr/bin/env bash
# Initialization benchmark: csinit, dump and csload of a generated
# "qxinit.ini", each beside the sqlite3 tool inserting or selecting the same
# rows in tables like the store's. Two record shapes: wide records of 50
# settings (half numbers, half texts) and narrow records of 4 settings,
# where the costs per key show. Each pair of commands runs in turn, and the
# medians of VRN_BENCH_RUNS runs (default 5) are printed with the median
# of the pairwise ratios. VRN_INIT_BENCH_SIZES sets the numbers of settings
# (default "100000 1000000"); VRN_INIT_BENCH_SHAPES the settings per record
# (default "50 4"). Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/vrn_cs/vrn-cs
init=$bdir/initialization/ztl-vrn-qx-initialization
for p in "$cs" "$init"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 1; }
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The example file, then one record type of ATTRS settings and SETTINGS/ATTRS records.
gen_qxinit() {
  cat "$top/examples/installation/qxinit.ini"
  awk -v settings="$1" -v attrs="$2" 'BEGIN {
    sep = ";------------------------------------------------------------------"
    records = settings / attrs
    printf "%s\n;\tmetadata for bulk items.\n%s\n\n[bulk]\npath = User.Bulk\nrecordtype = metadata\nattrno = %d\n", sep, sep, attrs
    for (a = 1; a <= attrs; a++) printf "name%d = Setting%d\ntype%d = %s\n", a, a, a, (a % 2 ? "Int" : "String")
    printf "%s\n%s\n", sep, sep
    for (r = 0; r < records; r++) {
      printf "\n[record%07d]\nrecordtype = bulk\n", r
      for (a = 1; a <= attrs; a++) {
        if (a % 2) printf "setting%d = %d\n", a, r * 1000 + a
        else printf "setting%d = text-%d-%d\n", a, r, a
      }
    }
  }'
}

# The same rows for the sqlite3 tool: one key per record, one value per
# setting, in one transaction.
gen_sql() {
  awk -v settings="$1" -v attrs="$2" 'BEGIN {
    records = settings / attrs
    print "PRAGMA journal_mode=WAL;"
    print "CREATE TABLE node(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, name_fold TEXT NOT NULL, seq INTEGER NOT NULL, kind TEXT NOT NULL, UNIQUE(parent, name_fold));"
    print "CREATE INDEX node_walk ON node(parent, seq);"
    print "CREATE TABLE value(node INTEGER NOT NULL, ns INTEGER NOT NULL, name TEXT NOT NULL, name_fold TEXT NOT NULL, seq INTEGER NOT NULL, type TEXT NOT NULL, data TEXT NOT NULL, UNIQUE(node, ns, name_fold));"
    print "CREATE INDEX value_walk ON value(node, seq);"
    print "BEGIN;"
    print "INSERT INTO node VALUES(1, 0, \x27bulk\x27, \x27bulk\x27, 1, \x27key\x27);"
    for (r = 0; r < records; r++) {
      id = r + 2
      printf "INSERT INTO node VALUES(%d, 1, \x27record%07d\x27, \x27record%07d\x27, %d, \x27key\x27);\n", id, r, r, r + 1
      for (a = 1; a <= attrs; a++) {
        if (a % 2) v = sprintf("i%d", r * 1000 + a); else v = sprintf("stext-%d-%d", r, a)
        printf "INSERT INTO value VALUES(%d,0,\x27setting%d\x27,\x27setting%d\x27,%d,\x27string\x27,\x27%s\x27);\n", id, a, a, a, v
      }
    }
    print "COMMIT;"
  }'
}

select_sql="SELECT n.name, v.name, v.data FROM node n JOIN value v ON v.node = n.id ORDER BY n.parent, n.seq, v.seq;"

dir=$work/site
mkdir -p "$dir"
cp -r "$top/examples/installation/." "$dir/"
mkdir -p "$dir/approot/config"
"$cs" init "$dir/pristine.db" >/dev/null
"$cs" load "$dir/pristine.db" "$dir/seed.cs" >/dev/null
export VRN_CONNECTION_FILE="$dir/connections.ini" VRN_LOG_FILE="$dir/log.txt"

fresh_store() { rm -f "$dir/store.db" "$dir/store.db-wal" "$dir/store.db-shm"; cp "$dir/pristine.db" "$dir/store.db"; }
fresh_base() { rm -f "$work/base.db" "$work/base.db-wal" "$work/base.db-shm"; }
run_csinit() { "$init" csinit; }
run_dump() { "$init" dump; }
run_csload() { "$init" csload; }
sql_insert() { sqlite3 "$work/base.db" < "$work/rows.sql"; }
sql_select() { sqlite3 "$work/base.db" "$select_sql"; }

declare -A t
echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios"
printf "%-6s %-9s %9s %9s %7s %9s %9s %7s %9s %7s\n" per-key settings csinit sql-ins ratio dump sql-sel ratio csload ratio
for attrs in ${VRN_INIT_BENCH_SHAPES:-50 4}; do
  for n in ${VRN_INIT_BENCH_SIZES:-100000 1000000}; do
    gen_qxinit "$n" "$attrs" > "$work/qxinit.ini"
    gen_sql "$n" "$attrs" > "$work/rows.sql"
    cp "$work/qxinit.ini" "$dir/approot/config/qxinit.ini"
    alternate "$runs" fresh_store run_csinit fresh_base sql_insert
    ci=$MED_A; ins=$MED_B; ci_r=$RATIO
    alternate "$runs" true run_dump true sql_select
    du=$MED_A; sel=$MED_B; du_r=$RATIO
    alternate "$runs" true run_csload true sql_select
    cl=$MED_A; cl_r=$RATIO
    grep -q "Setting2" "$dir/approot/config/qxinit.ini" || { echo "csload wrote no bulk records"; exit 1; }
    printf "%-6s %-9s %9s %9s %6sx %9s %9s %6sx %9s %6sx\n" "$attrs" "$n" "$ci" "$ins" "$ci_r" "$du" "$sel" "$du_r" "$cl" "$cl_r"
    t[csinit$attrs.$n]=$ci; t[ins$attrs.$n]=$ins; t[dump$attrs.$n]=$du; t[csload$attrs.$n]=$cl; t[sel$attrs.$n]=$sel
  done
done
set -- ${VRN_INIT_BENCH_SIZES:-100000 1000000}
if [ $# -ge 2 ]; then
  first=$1; last=${!#}
  echo "growth from $first to $last settings ($(growth "$first" "$last") the rows):"
  for attrs in ${VRN_INIT_BENCH_SHAPES:-50 4}; do
    printf "  %2s per key:" "$attrs"
    for m in csinit ins dump csload sel; do
      printf " %s %s" "$m" "$(growth "${t[$m$attrs.$first]}" "${t[$m$attrs.$last]}")"
    done
    echo
  done
fi
