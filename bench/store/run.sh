#!/usr/bin/env bash
# Store benchmark: `vrn-cs load` of a generated seed beside the sqlite3 tool
# inserting the same rows into an equivalent table pair in one transaction,
# and `vrn-cs dump` of the store beside sqlite3 selecting those rows, at
# 100,000 and 1,000,000 values (VRN_STORE_BENCH_KEYS sets the numbers of
# keys of ten values, default "10000 100000"). Each pair of commands
# runs in turn; the medians of VRN_BENCH_RUNS runs (default 5) are printed
# with the medians of the pairwise ratios of wall and of CPU time and the
# peak memory of each side. Outputs are compared in full: the store's dump
# with the seed it was loaded from (and every dump with the first), the
# rows sqlite3 inserted and every select with the first select.
# VRN_STORE_BENCH_SHAPES sets the values per key (default "10 4": the
# first of every key's values). Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/vrn_cs/vrn-cs
[ -x "$cs" ] || { echo "build vrn-cs first ($cs missing)"; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 1; }
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The seed: KEYS keys below repository/bench, ten values each, of every type.
gen_seed() {
  awk -v keys="$1" 'BEGIN {
    print "; generated benchmark seed"
    for (k = 0; k < keys; k++) {
      printf "[repository/bench/key%06d]\n", k
      printf "name = repository %d\n", k
      printf "host = host%d.example.org\n", k % 97
      printf "port:d = %d\n", 1000 + k % 5000
      printf "ratio:d = %d.25\n", k % 100
      printf "enabled:b = %s\n", (k % 2 ? "true" : "false")
      printf "levels:l = level-1,level-2,level-%d\n", k % 3
      printf "description = benchmark key number %d with some text\n", k
      printf "@owner = user%d\n", k % 50
      printf "?op%d = label %d\n", k % 7, k
      printf "empty:e =\n"
    }
  }'
}

# The same rows as SQL for the sqlite3 tool, one transaction, same tables.
gen_sql() {
  awk -v keys="$1" 'BEGIN {
    print "PRAGMA journal_mode=WAL;"
    print "CREATE TABLE node(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, name_fold TEXT NOT NULL, seq INTEGER NOT NULL, kind TEXT NOT NULL, UNIQUE(parent, name_fold));"
    print "CREATE INDEX node_walk ON node(parent, seq);"
    print "CREATE TABLE value(node INTEGER NOT NULL, ns INTEGER NOT NULL, name TEXT NOT NULL, name_fold TEXT NOT NULL, seq INTEGER NOT NULL, type TEXT NOT NULL, data TEXT NOT NULL, UNIQUE(node, ns, name_fold));"
    print "CREATE INDEX value_walk ON value(node, seq, ns, name, type, data);"
    print "BEGIN;"
    print "INSERT INTO node VALUES(1, 0, \x27repository\x27, \x27repository\x27, 1, \x27key\x27);"
    print "INSERT INTO node VALUES(2, 1, \x27bench\x27, \x27bench\x27, 1, \x27key\x27);"
    for (k = 0; k < keys; k++) {
      id = k + 3
      printf "INSERT INTO node VALUES(%d, 2, \x27key%06d\x27, \x27key%06d\x27, %d, \x27key\x27);\n", id, k, k, k + 1
      printf "INSERT INTO value VALUES(%d,0,\x27name\x27,\x27name\x27,1,\x27string\x27,\x27repository %d\x27);\n", id, k
      printf "INSERT INTO value VALUES(%d,0,\x27host\x27,\x27host\x27,2,\x27string\x27,\x27host%d.example.org\x27);\n", id, k % 97
      printf "INSERT INTO value VALUES(%d,0,\x27port\x27,\x27port\x27,3,\x27double\x27,\x27%d\x27);\n", id, 1000 + k % 5000
      printf "INSERT INTO value VALUES(%d,0,\x27ratio\x27,\x27ratio\x27,4,\x27double\x27,\x27%d.25\x27);\n", id, k % 100
      printf "INSERT INTO value VALUES(%d,0,\x27enabled\x27,\x27enabled\x27,5,\x27bool\x27,\x27%s\x27);\n", id, (k % 2 ? "true" : "false")
      printf "INSERT INTO value VALUES(%d,0,\x27levels\x27,\x27levels\x27,6,\x27list\x27,\x27level-1,level-2,level-%d\x27);\n", id, k % 3
      printf "INSERT INTO value VALUES(%d,0,\x27description\x27,\x27description\x27,7,\x27string\x27,\x27benchmark key number %d with some text\x27);\n", id, k
      printf "INSERT INTO value VALUES(%d,1,\x27owner\x27,\x27owner\x27,8,\x27string\x27,\x27user%d\x27);\n", id, k % 50
      printf "INSERT INTO value VALUES(%d,2,\x27op%d\x27,\x27op%d\x27,9,\x27string\x27,\x27label %d\x27);\n", id, k % 7, k % 7, k
      printf "INSERT INTO value VALUES(%d,0,\x27empty\x27,\x27empty\x27,10,\x27empty\x27,\x27\x27);\n", id
    }
    print "COMMIT;"
  }'
}

# Every value of the store with its key, in the dump's order of keys: the
# keys are numbered in walk order, so the keys' own order and the value
# walk index give the rows without a sort.
select_sql="SELECT n.name, v.ns, v.name, v.type, v.data FROM node n LEFT JOIN value v ON v.node = n.id ORDER BY n.id, v.seq;"
walk_sql="SELECT n.name, v.ns, v.name, v.type, v.data FROM node n LEFT JOIN value v ON v.node = n.id ORDER BY n.parent, n.seq, v.seq;"

fresh_store() { rm -f "$work/store.db" "$work/store.db-wal" "$work/store.db-shm"; "$cs" init "$work/store.db"; }
fresh_plain() { rm -f "$work/plain.db" "$work/plain.db-wal" "$work/plain.db-shm"; }
cs_load() { peak "$cs" load "$work/store.db" "$work/seed.cs"; }
sql_insert() { peak sqlite3 "$work/plain.db" < "$work/seed.sql"; }
cs_dump() { peak "$cs" dump "$work/store.db" > "$work/dump.out"; }
sql_select() { peak sqlite3 "$work/plain.db" "$select_sql" > "$work/select.out"; }

# A text form without blank lines, comments and sections of no values.
valued() { awk '/^;/ || !NF { next } /^\[/ { h = $0; next } { if (h != "") { print h; h = "" } print }' "$1"; }
check_load() {
  "$cs" dump "$work/store.db" > "$work/loaded.out"
  valued "$work/loaded.out" > "$work/loaded.valued"
  same "the loaded store" "$work/loaded.valued" "$work/seed.valued"
}
check_insert() { sqlite3 "$work/plain.db" "$select_sql" > "$work/inserted.out"; same "sqlite3's rows" "$work/inserted.out" "$work/select.ref"; }
check_dump() { same "vrn-cs dump" "$work/dump.out" "$work/dump.ref"; }
check_select() { same "sqlite3's select" "$work/select.out" "$work/select.ref"; }

# Only the first PER values of every key (PER = 10 keeps all of them).
narrow() { awk -v per="$1" '/^\[/ { n = 0; print; next } /^;/ { print; next } { if (++n <= per) print }'; }
narrow_sql() { awk -v per="$1" '/^INSERT INTO value/ { split($0, f, ","); if (f[5] + 0 > per) next } { print }'; }

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios (wall, cpu); peak resident memory"
printf "%-7s %-8s %-7s %-5s %8s %8s %6s %6s %8s %8s\n" per-key values keys work ours sqlite3 wall cpu mem mem-sql
for per in ${VRN_STORE_BENCH_SHAPES:-10 4}; do
for keys0 in ${VRN_STORE_BENCH_KEYS:-10000 100000}; do
  # The same number of values in either shape.
  keys=$((keys0 * 10 / per))
  values=$((keys * per))
  gen_seed "$keys" | narrow "$per" > "$work/seed.cs"
  gen_sql "$keys" | narrow_sql "$per" > "$work/seed.sql"
  valued "$work/seed.cs" > "$work/seed.valued"
  fresh_plain; sqlite3 "$work/plain.db" < "$work/seed.sql" > /dev/null
  sqlite3 "$work/plain.db" "$select_sql" > "$work/select.ref"
  sqlite3 "$work/plain.db" "$walk_sql" > "$work/select.walk"
  same "sqlite3's rows in walk order" "$work/select.ref" "$work/select.walk"
  [ -n "${plan_shown:-}" ] || { query_plan "$work/plain.db" "$select_sql"; plan_shown=1; }
  alternate "$runs" fresh_store cs_load fresh_plain sql_insert check_load check_insert
  printf "%-7s %-8s %-7s %-5s %8s %8s %5sx %5sx %8s %8s\n" "$per" "$values" "$keys" load "$MED_A" "$MED_B" "$RATIO" "$CPU_RATIO" "$(mib "$MEM_A")" "$(mib "$MEM_B")"
  eval "load_${per}_$keys0=$MED_A"
  "$cs" dump "$work/store.db" > "$work/dump.ref"
  alternate "$runs" true cs_dump true sql_select check_dump check_select
  printf "%-7s %-8s %-7s %-5s %8s %8s %5sx %5sx %8s %8s\n" "$per" "$values" "$keys" dump "$MED_A" "$MED_B" "$RATIO" "$CPU_RATIO" "$(mib "$MEM_A")" "$(mib "$MEM_B")"
  eval "dump_${per}_$keys0=$MED_A"
done
done
set -- ${VRN_STORE_BENCH_KEYS:-10000 100000}
if [ $# -ge 2 ]; then
  first=$1; last=${!#}
  for per in ${VRN_STORE_BENCH_SHAPES:-10 4}; do
    echo "growth at $per per key from $((first * 10)) to $((last * 10)) values ($(growth "$first" "$last") the rows): load $(growth "$(eval echo \$load_${per}_$first)" "$(eval echo \$load_${per}_$last)"), dump $(growth "$(eval echo \$dump_${per}_$first)" "$(eval echo \$dump_${per}_$last)")"
  done
fi
