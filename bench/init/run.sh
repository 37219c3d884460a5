#!/usr/bin/env bash
# Initialization benchmark: csinit, dump and csload of a generated
# "qxinit.ini", each beside the sqlite3 tool inserting or selecting the same
# rows in tables like the store's. Two record shapes: wide records of 50
# settings (half numbers, half texts) and narrow records of 4 settings,
# where the costs per key show. Each pair of commands runs in turn, and the
# medians of VRN_BENCH_RUNS runs (default 5) are printed with the median
# of the pairwise ratios of wall and of CPU time and the peak memory of
# each side. Every output is compared in full: the rows csinit stored with
# the rows sqlite3 inserted, the dump's records with the rows sqlite3
# selects (and every dump with the first), the file csload writes with the
# file csinit read, and every sqlite3 output with its first.
# VRN_INIT_BENCH_SIZES sets the numbers of settings (default "100000
# 1000000"); VRN_INIT_BENCH_SHAPES the settings per record (default "50 4").
# Prints figures; asserts nothing.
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
    print "CREATE INDEX value_walk ON value(node, seq, ns, name, type, data);"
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

# The keys are numbered in walk order, so the value walk index gives the
# rows in the dump's order without a sort.
select_sql="SELECT n.name, v.name, v.data FROM node n JOIN value v ON v.node = n.id ORDER BY v.node, v.seq;"

dir=$work/site
mkdir -p "$dir"
cp -r "$top/examples/installation/." "$dir/"
mkdir -p "$dir/approot/config"
"$cs" init "$dir/pristine.db" >/dev/null
"$cs" load "$dir/pristine.db" "$dir/seed.cs" >/dev/null
export VRN_CONNECTION_FILE="$dir/connections.ini" VRN_LOG_FILE="$dir/log.txt"

fresh_store() { rm -f "$dir/store.db" "$dir/store.db-wal" "$dir/store.db-shm"; cp "$dir/pristine.db" "$dir/store.db"; }
fresh_base() { rm -f "$work/base.db" "$work/base.db-wal" "$work/base.db-shm"; }
clear_file() { rm -f "$dir/approot/config/qxinit.ini"; }
run_csinit() { peak "$init" csinit; }
run_dump() { peak "$init" dump > "$work/dump.out"; }
run_csload() { peak "$init" csload; }
sql_insert() { peak sqlite3 "$work/base.db" < "$work/rows.sql"; }
sql_select() { peak sqlite3 "$work/base.db" "$select_sql" > "$work/rows.out"; }

# The bulk records' rows as the store holds them (compared sorted: the
# store numbers a key's values in the tree's order, not the file's).
stored_rows_sql="SELECT n.name, v.name, v.data FROM node n JOIN value v ON v.node = n.id
  WHERE n.parent = (SELECT id FROM node WHERE name_fold = 'bulk' AND parent = (SELECT id FROM node WHERE name_fold = 'user'))
  AND v.name_fold <> 'recordtype' ORDER BY n.seq, v.seq;"
check_csinit() {
  sqlite3 "$dir/store.db" "$stored_rows_sql" | LC_ALL=C sort > "$work/stored.out"
  same "csinit's rows" "$work/stored.out" "$work/rows.sorted"
}
check_insert() { sqlite3 "$work/base.db" "$select_sql" > "$work/inserted.out"; same "sqlite3's rows" "$work/inserted.out" "$work/rows.ref"; }
# The dump's bulk records as rows: "name|setting|i5" or "name|setting|stext".
dump_rows() {
  awk -F ' - ' '{ sub(/\r$/, "") }
    /^\t\t\trecord[0-9]+$/ { rec = substr($0, 4); next }
    /^\t\t\t[^\t]/ { rec = ""; next }
    rec != "" && /^\t\t\t\t/ {
      name = substr($1, 5); v = substr($0, length($1) + 4)
      if (name == "recordtype") next
      if (v ~ /^".*"$/) v = "s" substr(v, 2, length(v) - 2); else v = "i" v
      print rec "|" name "|" v
    }' "$1"
}
check_dump() {
  if [ ! -f "$work/dump.ref" ]; then
    dump_rows "$work/dump.out" | LC_ALL=C sort > "$work/dump.rows"
    same "the dump's records" "$work/dump.rows" "$work/rows.sorted"
    cp "$work/dump.out" "$work/dump.ref"
  fi
  same "dump" "$work/dump.out" "$work/dump.ref"
}
check_select() { same "sqlite3's select" "$work/rows.out" "$work/rows.ref"; }
check_csload() { same "csload's file" "$dir/approot/config/qxinit.ini" "$work/qxinit.ini"; }

declare -A t
echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios (wall, cpu); peak resident memory"
printf "%-6s %-8s %-7s %8s %8s %6s %6s %8s %8s\n" per-key settings work ours sqlite3 wall cpu mem mem-sql
row() { printf "%-6s %-8s %-7s %8s %8s %5sx %5sx %8s %8s\n" "$attrs" "$n" "$1" "$MED_A" "$MED_B" "$RATIO" "$CPU_RATIO" "$(mib "$MEM_A")" "$(mib "$MEM_B")"; }
for attrs in ${VRN_INIT_BENCH_SHAPES:-50 4}; do
  for n in ${VRN_INIT_BENCH_SIZES:-100000 1000000}; do
    gen_qxinit "$n" "$attrs" > "$work/qxinit.ini"
    gen_sql "$n" "$attrs" > "$work/rows.sql"
    rm -f "$work/dump.ref"
    fresh_base; sqlite3 "$work/base.db" < "$work/rows.sql" >/dev/null
    sqlite3 "$work/base.db" "$select_sql" > "$work/rows.ref"
    # The same rows in the same order as the walk of keys by their place.
    sqlite3 "$work/base.db" "SELECT n.name, v.name, v.data FROM node n JOIN value v ON v.node = n.id ORDER BY n.parent, n.seq, v.seq;" > "$work/rows.walk"
    same "sqlite3's rows in walk order" "$work/rows.ref" "$work/rows.walk"
    [ -n "${plan_shown:-}" ] || { query_plan "$work/base.db" "$select_sql"; plan_shown=1; }
    LC_ALL=C sort "$work/rows.ref" > "$work/rows.sorted"
    cp "$work/qxinit.ini" "$dir/approot/config/qxinit.ini"
    alternate "$runs" fresh_store run_csinit fresh_base sql_insert check_csinit check_insert
    row csinit; t[csinit$attrs.$n]=$MED_A; t[ins$attrs.$n]=$MED_B
    alternate "$runs" true run_dump true sql_select check_dump check_select
    row dump; t[dump$attrs.$n]=$MED_A; t[sel$attrs.$n]=$MED_B
    alternate "$runs" clear_file run_csload true sql_select check_csload check_select
    row csload; t[csload$attrs.$n]=$MED_A
    echo "       (file $(wc -c < "$work/qxinit.ini") bytes: 4x is $(mib $(( $(wc -c < "$work/qxinit.ini") * 4 / 1024 ))))"
    cp "$work/qxinit.ini" "$dir/approot/config/qxinit.ini"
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
