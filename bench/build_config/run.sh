#!/usr/bin/env bash
# Configuration builder benchmark: the builder library (config_build_bench)
# on a configuration of 1,000 and 10,000 items (100 folders, ten attributes
# per item, every item with its schema), each step beside vrn-cs handling
# the same rows in a store of the same size:
#
#   new      New from a generated ini          vrn-cs load of the rows
#   auto     Update with the automatic update  vrn-cs load of the rows
#            only (it copies each item
#            schema's two properties in)
#   extract  Extract of the configuration      vrn-cs dump of its subtree
#
# Every step logs to a file, as the build tool does. Each pair runs in turn
# after a warm-up pair; the medians of VRN_BENCH_RUNS runs (default 5) of
# wall and CPU time are printed with the medians of the pairwise ratios and
# the peak memory of each side. Every output of every run is compared
# whole (untimed, after the run): the store dumps of both sides with the
# generated rows, the extracted file with the generated ini. VRN_BUILD_BENCH_ITEMS sets the sizes (default "1000
# 10000", multiples of 100). Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/vrn_cs/vrn-cs
bench=$bdir/bench/build_config/config_build_bench
for p in "$cs" "$bench"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export VRN_LOG_FILE=$work/build.log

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

# The configuration's rows as `vrn-cs dump` writes them (the seed of
# `vrn-cs load`): after New (AUTO 0) or after the automatic update (AUTO 1,
# which gives the root the display name and every item its schema's two
# properties).
gen_rows() {
  awk -v items="$1" -v auto="$2" 'BEGIN {
    per = items / 100
    printf "[configurations/bench/main]\n%%kind = folder\n"
    if (auto) print "display-name = Bench"
    for (f = 0; f < 100; f++) {
      printf "\n[configurations/bench/main/f%03d]\n%%kind = folder\n", f
      for (i = 0; i < per; i++) {
        it = f * per + i
        printf "\n[configurations/bench/main/f%03d/item%06d]\n%%kind = item\n", f, it
        for (a = 0; a < 10; a++) printf "@a%d = value %d of item %d\n", a, a, it
        if (auto) printf "display-name = Item %d\nhelpid = help%d\n", it, it
      }
    }
  }'
}

# The ini the extraction writes after the automatic update (keys in name
# order; display names are extracted as properties).
gen_extract() {
  awk -v items="$1" 'BEGIN {
    per = items / 100
    printf "[root]\ndisplay-name = Bench\nname = main\nproperties = display-name\nschema_type = bench\nupdate = "
    for (f = 0; f < 100; f++) printf "%sf%03d", (f ? "," : ""), f
    print "\nversion = 3502"
    for (f = 0; f < 100; f++) {
      printf "\n[f%03d]\nitemtype = __dir__\nproperties = \nupdate = ", f
      for (i = 0; i < per; i++) printf "%sitem%06d", (i ? "," : ""), f * per + i
      print ""
      for (i = 0; i < per; i++) {
        it = f * per + i
        printf "\n[f%03d/item%06d]\n__attributes__ = a0,a1,a2,a3,a4,a5,a6,a7,a8,a9\n", f, it
        for (a = 0; a < 10; a++) printf "a%d = value %d of item %d\n", a, a, it
        printf "display-name = Item %d\nhelpid = help%d\nitemtype = __item__\nproperties = display-name,helpid\n", it, it
      }
    }
  }'
}

fresh() { copy_store "$1" "$2"; }
prep_new() { fresh "$work/base.db" "$work/store.db"; : > "$VRN_LOG_FILE"; }
run_new() { peak "$bench" new "$work/store.db" "$work/main.ini"; }
prep_auto() { fresh "$work/built.db" "$work/store.db"; : > "$VRN_LOG_FILE"; }
run_auto() { peak "$bench" auto "$work/store.db" bench main; }
prep_extract() { rm -rf "$work/out"; mkdir -p "$work/out"; : > "$VRN_LOG_FILE"; }
run_extract() { peak "$bench" extract "$work/store.db" bench main "$work/out"; }
prep_load_new() { fresh "$work/base.db" "$work/floor.db"; }
run_load_new() { peak "$cs" load "$work/floor.db" "$work/rows_new.cs"; }
prep_load_auto() { fresh "$work/base.db" "$work/floor.db"; }
run_load_auto() { peak "$cs" load "$work/floor.db" "$work/rows_auto.cs"; }
run_dump() { peak "$cs" dump "$work/floor.db" configurations/bench/main > "$work/dump.cs"; }

dump_of() { "$cs" dump "$1" configurations/bench/main > "$2"; }

# The checks of every run's output, in full (alternate runs them untimed
# after each command).
check_rows() { dump_of "$1" "$work/got.cs"; same "$3 ($items items)" "$2" "$work/got.cs"; }
check_new() { check_rows "$work/store.db" "$work/rows_new.cs" new; }
check_load_new() { check_rows "$work/floor.db" "$work/rows_new.cs" "vrn-cs load"; }
check_auto() { check_rows "$work/store.db" "$work/rows_auto.cs" auto; }
check_load_auto() { check_rows "$work/floor.db" "$work/rows_auto.cs" "vrn-cs load"; }
check_extract() { same "extract ($items items)" "$work/expected.ini" "$work/out/bench_main.ini"; }
check_dump() { same "vrn-cs dump ($items items)" "$work/rows_auto.cs" "$work/dump.cs"; }

row() {  # name, items: the last alternate's figures
  printf "%-8s %6s %8s %8s %7s %8s %8s %7s %8s %8s\n" "$1" "$2" "$MED_A" "$MED_B" "${RATIO}x" \
    "$CPU_A" "$CPU_B" "${CPU_RATIO}x" "$(mib "$MEM_A")" "$(mib "$MEM_B")"
}

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios"
printf "%-8s %6s %8s %8s %7s %8s %8s %7s %8s %8s\n" step items "wall s" "cs s" ratio "cpu s" "cs cpu" ratio \
  "peak" "cs peak"
for items in ${VRN_BUILD_BENCH_ITEMS:-1000 10000}; do
  gen_schema "$items" > "$work/schema.cs"
  gen_ini "$items" > "$work/main.ini"
  gen_rows "$items" 0 > "$work/rows_new.cs"
  gen_rows "$items" 1 > "$work/rows_auto.cs"
  gen_extract "$items" > "$work/expected.ini"
  rm -f "$work/base.db"*
  "$cs" init "$work/base.db"
  "$cs" load "$work/base.db" "$work/schema.cs"

  alternate "$runs" prep_new run_new prep_load_new run_load_new check_new check_load_new
  row new "$items"
  copy_store "$work/store.db" "$work/built.db"

  alternate "$runs" prep_auto run_auto prep_load_auto run_load_auto check_auto check_load_auto
  row auto "$items"

  alternate "$runs" prep_extract run_extract true run_dump check_extract check_dump
  row extract "$items"
done
