#!/usr/bin/env bash
# Initialization benchmark: csinit, dump and csload of a generated
# "qxinit.ini" with 5,000 and 50,000 settings (records of 50 settings, half
# numbers, half texts, after the example file), each beside the sqlite3
# tool inserting or selecting the same rows in tables like the store's.
# Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/platform/rb/vrn_cs/vrn-cs
init=$bdir/initialization/ztl-vrn-qx-initialization
for p in "$cs" "$init"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "-" }'; }

# The example file, then one record type of 50 settings and SETTINGS/50 records.
gen_qxinit() {
  cat "$top/examples/installation/qxinit.ini"
  awk -v settings="$1" 'BEGIN {
    sep = ";------------------------------------------------------------------"
    attrs = 50; records = settings / attrs
    printf "%s\n;\tmetadata for bulk items.\n%s\n\n[bulk]\npath = User.Bulk\nrecordtype = metadata\nattrno = %d\n", sep, sep, attrs
    for (a = 1; a <= attrs; a++) printf "name%d = Setting%d\ntype%d = %s\n", a, a, a, (a % 2 ? "Int" : "String")
    printf "%s\n%s\n", sep, sep
    for (r = 0; r < records; r++) {
      printf "\n[record%06d]\nrecordtype = bulk\n", r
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
  awk -v settings="$1" 'BEGIN {
    attrs = 50; records = settings / attrs
    print "PRAGMA journal_mode=WAL;"
    print "CREATE TABLE node(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, name_fold TEXT NOT NULL, seq INTEGER NOT NULL, kind TEXT NOT NULL, UNIQUE(parent, name_fold));"
    print "CREATE INDEX node_walk ON node(parent, seq);"
    print "CREATE TABLE value(node INTEGER NOT NULL, ns INTEGER NOT NULL, name TEXT NOT NULL, name_fold TEXT NOT NULL, seq INTEGER NOT NULL, type TEXT NOT NULL, data TEXT NOT NULL, UNIQUE(node, ns, name_fold));"
    print "CREATE INDEX value_walk ON value(node, seq);"
    print "BEGIN;"
    print "INSERT INTO node VALUES(1, 0, \x27bulk\x27, \x27bulk\x27, 1, \x27key\x27);"
    for (r = 0; r < records; r++) {
      id = r + 2
      printf "INSERT INTO node VALUES(%d, 1, \x27record%06d\x27, \x27record%06d\x27, %d, \x27key\x27);\n", id, r, r, r + 1
      for (a = 1; a <= attrs; a++) {
        if (a % 2) v = sprintf("i%d", r * 1000 + a); else v = sprintf("stext-%d-%d", r, a)
        printf "INSERT INTO value VALUES(%d,0,\x27setting%d\x27,\x27setting%d\x27,%d,\x27string\x27,\x27%s\x27);\n", id, a, a, a, v
      }
    }
    print "COMMIT;"
  }'
}

select_sql() {
  echo "SELECT n.name, v.name, v.data FROM node n JOIN value v ON v.node = n.id ORDER BY n.parent, n.seq, v.seq;"
}

site() {
  local dir=$1
  mkdir -p "$dir"
  cp -r "$top/examples/installation/." "$dir/"
  mkdir -p "$dir/approot/config"
  "$cs" init "$dir/store.db" >/dev/null
  "$cs" load "$dir/store.db" "$dir/seed.cs" >/dev/null
}

declare -A t
printf "%-8s %9s %9s %9s %9s %9s %8s %8s %8s\n" settings csinit dump csload sql-ins sql-sel "init/ins" "dump/sel" "load/sel"
for n in 5000 50000; do
  dir="$work/site$n"
  site "$dir"
  export VRN_CONNECTION_FILE="$dir/connections.ini" VRN_LOG_FILE="$dir/log.txt"
  gen_qxinit "$n" > "$dir/approot/config/qxinit.ini"

  a=$(now); "$init" csinit >/dev/null; b=$(now); t[csinit$n]=$(elapsed "$a" "$b")
  a=$(now); "$init" dump >/dev/null; b=$(now); t[dump$n]=$(elapsed "$a" "$b")
  rm "$dir/approot/config/qxinit.ini"
  a=$(now); "$init" csload >/dev/null; b=$(now); t[csload$n]=$(elapsed "$a" "$b")

  gen_sql "$n" > "$work/rows$n.sql"
  a=$(now); sqlite3 "$work/base$n.db" < "$work/rows$n.sql" >/dev/null; b=$(now); t[ins$n]=$(elapsed "$a" "$b")
  a=$(now); select_sql | sqlite3 "$work/base$n.db" >/dev/null; b=$(now); t[sel$n]=$(elapsed "$a" "$b")

  printf "%-8s %9s %9s %9s %9s %9s %8s %8s %8s\n" "$n" "${t[csinit$n]}" "${t[dump$n]}" "${t[csload$n]}" \
    "${t[ins$n]}" "${t[sel$n]}" "$(ratio "${t[csinit$n]}" "${t[ins$n]}")" \
    "$(ratio "${t[dump$n]}" "${t[sel$n]}")" "$(ratio "${t[csload$n]}" "${t[sel$n]}")"
done
echo "growth 5,000 -> 50,000 settings (10x the rows):"
for m in csinit dump csload ins sel; do
  printf "  %-7s %s\n" "$m" "$(ratio "${t[${m}50000]}" "${t[${m}5000]}")"
done
