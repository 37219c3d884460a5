#!/usr/bin/env bash
# Configuration builder benchmark: New of a configuration of ITEMS items
# (100 folders, ten attributes per item) from a generated ini, the automatic
# update of it, and its extraction, at 1,000 and 10,000 items, each beside
# `vrn-cs load` of the same rows (folders, items, attributes) into a fresh
# store and `vrn-cs dump` of them. Every step logs to a file, as the build
# tool does. Prints figures (median of three runs); asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/platform/rb/vrn_cs/vrn-cs
bench=$bdir/bench/build_config/config_build_bench
for p in "$cs" "$bench"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VRN_LOG_FILE=$work/build.log

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { printf "%s\n" "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# The schema "bench": 100 directory schemas, ITEMS item schemas with two
# properties, ten attribute schemas each.
gen_schema() {
  awk -v items="$1" 'BEGIN {
    print "[configuration-schemas/bench/bench]\n%kind = directory-schema\ndisplay-name = Bench"
    per = items / 100
    for (f = 0; f < 100; f++) {
      printf "[configuration-schemas/bench/bench/f%03d]\n%%kind = directory-schema\n", f
      for (i = 0; i < per; i++) {
        it = f * per + i
        printf "[configuration-schemas/bench/bench/f%03d/item%06d]\n%%kind = item-schema\ndisplay-name = Item %d\nhelpid = help%d\n", f, it, it, it
        for (a = 0; a < 10; a++) {
          printf "[configuration-schemas/bench/bench/f%03d/item%06d/a%d]\n%%kind = attribute-schema\nattribute-type = free\ndefault-value = d%d\nupdate-during-migration:d = %d\n", f, it, a, a, a % 3
        }
      }
    }
  }'
}

# The configuration as an ini for New.
gen_ini() {
  awk -v items="$1" 'BEGIN {
    per = items / 100
    printf "[root]\nschema_type = bench\nname = main\nupdate = "
    for (f = 0; f < 100; f++) printf "%sf%03d", (f ? "," : ""), f
    print ""
    for (f = 0; f < 100; f++) {
      printf "[f%03d]\nitemtype = __dir__\nupdate = ", f
      for (i = 0; i < per; i++) printf "%sitem%06d", (i ? "," : ""), f * per + i
      print ""
      for (i = 0; i < per; i++) {
        it = f * per + i
        printf "[f%03d/item%06d]\nitemtype = __item__\n__attributes__ = a0,a1,a2,a3,a4,a5,a6,a7,a8,a9\n", f, it
        for (a = 0; a < 10; a++) printf "a%d = value %d of item %d\n", a, a, it
      }
    }
  }'
}

# The same rows for vrn-cs load.
gen_seed() {
  awk -v items="$1" 'BEGIN {
    per = items / 100
    print "[configurations/bench/main]\n%kind = folder"
    for (f = 0; f < 100; f++) {
      printf "[configurations/bench/main/f%03d]\n%%kind = folder\n", f
      for (i = 0; i < per; i++) {
        it = f * per + i
        printf "[configurations/bench/main/f%03d/item%06d]\n%%kind = item\n", f, it
        for (a = 0; a < 10; a++) printf "@a%d = value %d of item %d\n", a, a, it
      }
    }
  }'
}

printf "%-7s %8s %8s %8s %8s %8s %9s %9s %9s\n" items "load s" "new s" "auto s" "dump s" \
  "extr s" "new/load" "auto/load" "extr/dump"
for items in 1000 10000; do
  gen_schema "$items" > "$work/schema.cs"
  gen_ini "$items" > "$work/main.ini"
  gen_seed "$items" > "$work/seed.cs"
  rm -f "$work/base.db"*
  "$cs" init "$work/base.db"
  "$cs" load "$work/base.db" "$work/schema.cs"
  loads=() news=() autos=() dumps=() extrs=()
  for round in 1 2 3; do
    rm -f "$work/plain.db"* "$work/store.db"* "$work"/*.ini.out
    "$cs" init "$work/plain.db"
    t0=$(now); "$cs" load "$work/plain.db" "$work/seed.cs"; t1=$(now)
    "$cs" dump "$work/plain.db" configurations > /dev/null; t2=$(now)
    cp "$work/base.db" "$work/store.db"
    t3=$(now); "$bench" new "$work/store.db" "$work/main.ini"; t4=$(now)
    "$bench" auto "$work/store.db" bench main; t5=$(now)
    mkdir -p "$work/out"; "$bench" extract "$work/store.db" bench main "$work/out"; t6=$(now)
    loads+=("$(elapsed "$t0" "$t1")"); dumps+=("$(elapsed "$t1" "$t2")")
    news+=("$(elapsed "$t3" "$t4")"); autos+=("$(elapsed "$t4" "$t5")"); extrs+=("$(elapsed "$t5" "$t6")")
    : > "$VRN_LOG_FILE"
  done
  load=$(median "${loads[@]}"); dump=$(median "${dumps[@]}")
  new=$(median "${news[@]}"); auto=$(median "${autos[@]}"); extr=$(median "${extrs[@]}")
  printf "%-7s %8s %8s %8s %8s %8s %9s %9s %9s\n" "$items" "$load" "$new" "$auto" "$dump" "$extr" \
    "$(ratio "$new" "$load")" "$(ratio "$auto" "$load")" "$(ratio "$extr" "$dump")"
done
