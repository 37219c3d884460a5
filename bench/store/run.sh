#!/usr/bin/env bash
# Store benchmark: loads a generated seed with `vrn-cs load` and dumps it
# again, at 10,000 and 100,000 values (ten values per key), beside the time
# the sqlite3 command-line tool takes to insert the same rows into an
# equivalent table pair in one transaction. Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/platform/rb/vrn_cs/vrn-cs
[ -x "$cs" ] || { echo "build vrn-cs first ($cs missing)"; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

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
    print "CREATE INDEX value_walk ON value(node, seq);"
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

printf "%-8s %-8s %10s %10s %12s %8s\n" values keys "load s" "dump s" "sqlite3 s" "load/sql"
for keys in 1000 10000; do
  values=$((keys * 10))
  gen_seed "$keys" > "$work/seed-$keys.cs"
  gen_sql "$keys" > "$work/seed-$keys.sql"
  rm -f "$work/store.db" "$work/plain.db"
  "$cs" init "$work/store.db"
  t0=$(now); "$cs" load "$work/store.db" "$work/seed-$keys.cs"; t1=$(now)
  "$cs" dump "$work/store.db" > "$work/dump-$keys.cs"; t2=$(now)
  sqlite3 "$work/plain.db" < "$work/seed-$keys.sql" > /dev/null; t3=$(now)
  load=$(elapsed "$t0" "$t1"); dump=$(elapsed "$t1" "$t2"); sql=$(elapsed "$t2" "$t3")
  ratio=$(awk -v a="$load" -v b="$sql" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf "%-8s %-8s %10s %10s %12s %8s\n" "$values" "$keys" "$load" "$dump" "$sql" "$ratio"
  eval "load_$keys=$load"
done
awk -v a="$load_1000" -v b="$load_10000" \
  'BEGIN { printf "load growth from 10,000 to 100,000 values: %.1fx (10x is linear)\n", (a > 0 ? b / a : 0) }'
