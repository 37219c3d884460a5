#!/usr/bin/env bash
# Build tool benchmark: ztl-vrn-build on a generated configuration of 1,000
# and 10,000 items (two attributes each, every item with its schema), each
# step beside vrn-cs handling the same rows in a store of the same size:
#
#   create   -config from a template           vrn-cs load of the rows
#   extract  -extract of the configuration     vrn-cs dump of its subtree
#   auto     -update with the automatic update vrn-cs load of the rows
#   trip     create, extract, build the extracted ini in a second store,
#            extract that                      vrn-cs load, then dump
#   trip2    the same                          vrn-cs load, dump, load of
#                                              the dump into a second
#                                              store, dump (the same two
#                                              passes)
#
# Each pair runs in turn after a warm-up pair; the medians of VRN_BENCH_RUNS
# runs (default 5) of wall and CPU time are printed with the medians of the
# pairwise ratios and the peak memory of each side. Every output of every
# run is compared whole (untimed, after the run): the store dumps of both
# sides with the generated rows, the extracted files with the generated
# ini. VRN_BUILD_BENCH_ITEMS sets the
# sizes (default "1000 10000"). Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/vrn_cs/vrn-cs
build=$bdir/build_tool/ztl-vrn-build
for p in "$cs" "$build"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

gen_template() {
  awk -v n="$1" 'BEGIN {
    print "[root]\nschema_type = bench\nname = big\nproperties = class-id\nclass-id = bench\nnew = items\n"
    printf "[items]\nitemtype = __dir__\nnew = "
    for (i = 1; i <= n; i++) printf "%sitem%06d", (i > 1 ? "," : ""), i
    print "\n"
    for (i = 1; i <= n; i++) printf "[items/item%06d]\nitemtype = __item__\n__attributes__ = host,port\nhost = host-%d\nport = %d\n\n", i, i, 1000 + i
  }'
}

gen_schema() {
  awk -v n="$1" 'BEGIN {
    print "[configuration-schemas/bench/bench]\n%kind = directory-schema\n"
    print "[configuration-schemas/bench/bench/items]\n%kind = directory-schema\n"
    for (i = 1; i <= n; i++) {
      p = sprintf("configuration-schemas/bench/bench/items/item%06d", i)
      printf "[%s]\n%%kind = item-schema\n\n", p
      printf "[%s/host]\n%%kind = attribute-schema\nattribute-type = free\nupdate-during-migration:d = 1\n\n", p
      printf "[%s/port]\n%%kind = attribute-schema\nattribute-type = free\nupdate-during-migration:d = 1\n\n", p
    }
  }'
}

# The configuration's rows as `vrn-cs dump` writes them, which `vrn-cs
# load` reads as its seed.
gen_rows() {
  awk -v n="$1" 'BEGIN {
    printf "[configurations/bench/big]\n%%kind = folder\nclass-id = bench\n"
    printf "\n[configurations/bench/big/items]\n%%kind = folder\n"
    for (i = 1; i <= n; i++) printf "\n[configurations/bench/big/items/item%06d]\n%%kind = item\n@host = host-%d\n@port = %d\n", i, i, 1000 + i
  }'
}

# The ini the extraction writes (keys in name order).
gen_extract() {
  awk -v n="$1" 'BEGIN {
    print "[root]\nclass-id = bench\nname = big\nproperties = class-id\nschema_type = bench\nupdate = items\nversion = 3502\n"
    printf "[items]\nitemtype = __dir__\nproperties = \nupdate = "
    for (i = 1; i <= n; i++) printf "%sitem%06d", (i > 1 ? "," : ""), i
    print ""
    for (i = 1; i <= n; i++) printf "\n[items/item%06d]\n__attributes__ = host,port\nhost = host-%d\nitemtype = __item__\nport = %d\nproperties = \n", i, i, 1000 + i
  }'
}

site() {
  local dir=$1
  mkdir -p "$dir/approot" "$dir/out"
  cp "$top/examples/installation/connections.ini" "$dir/"
}

fresh() { copy_store "$work/pristine.db" "$1"; }  # a store from the pristine one

in_site() {  # site, then the build tool's arguments
  local dir=$1; shift
  VRN_CONNECTION_FILE="$dir/connections.ini" VRN_LOG_FILE="$dir/build.log" peak "$build" "$@"
}

a=$work/a; b=$work/b
site "$a"; site "$b"
prep_create() { fresh "$a/store.db"; : > "$a/build.log"; }
run_create() { in_site "$a" -config="$work/big.ini"; }
prep_floor() { fresh "$work/floor.db"; }
run_load() { peak "$cs" load "$work/floor.db" "$work/rows.cs"; }
prep_extract() { rm -f "$a/out"/*; : > "$a/build.log"; }
run_extract() { in_site "$a" -extract="$a/out" -ver=3502 SchemaType=bench InstallName=big; }
run_dump() { peak "$cs" dump "$work/floor.db" configurations/bench/big > "$work/dump.cs"; }
prep_auto() { copy_store "$work/built.db" "$a/store.db"; : > "$a/build.log"; }
run_auto() { in_site "$a" -update="$work/expected.ini" SchemaType=bench InstallName=big; }
prep_trip() { prep_create; fresh "$b/store.db"; rm -f "$a/out"/* "$b/out"/*; : > "$b/build.log"; }
run_trip() {
  run_create
  run_extract
  in_site "$b" -config="$a/out/bench_big.ini"
  in_site "$b" -extract="$b/out" -ver=3502 SchemaType=bench InstallName=big
}
run_floor_trip() { run_load; run_dump; }
# The same two passes as the trip: the dump loaded into a second store,
# and that dumped.
prep_floor_twice() { prep_floor; fresh "$work/floor2.db"; }
run_floor_twice() {
  run_load
  run_dump
  peak "$cs" load "$work/floor2.db" "$work/dump.cs"
  peak "$cs" dump "$work/floor2.db" configurations/bench/big > "$work/dump2.cs"
}

# The configuration in a store, as its dump.
dump_of() { "$cs" dump "$1" configurations/bench/big > "$2"; }

# The checks of every run's output, in full (alternate runs them untimed
# after each command).
check_rows() { dump_of "$1" "$work/got.cs"; same "$2 ($n items)" "$work/rows.cs" "$work/got.cs"; }
check_create() { check_rows "$a/store.db" create; }
check_load() { check_rows "$work/floor.db" "vrn-cs load"; }
check_extract() { same "extract ($n items)" "$work/expected.ini" "$a/out/bench_big.ini"; }
check_dump() { same "vrn-cs dump ($n items)" "$work/rows.cs" "$work/dump.cs"; }
check_auto() { check_rows "$a/store.db" "automatic update"; }
check_trip() {
  same "extract of the rebuilt store ($n items)" "$work/expected.ini" "$b/out/bench_big.ini"
  check_rows "$b/store.db" rebuild
}
check_floor_trip() { check_load; check_dump; }
check_floor_twice() { check_floor_trip; same "vrn-cs dump of the reloaded store ($n items)" "$work/rows.cs" "$work/dump2.cs"; }

row() {  # name, items: the last alternate's figures
  printf "%-8s %6s %8s %8s %7s %8s %8s %7s %8s %8s\n" "$1" "$2" "$MED_A" "$MED_B" "${RATIO}x" \
    "$CPU_A" "$CPU_B" "${CPU_RATIO}x" "$(mib "$MEM_A")" "$(mib "$MEM_B")"
}

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios"
printf "%-8s %6s %8s %8s %7s %8s %8s %7s %8s %8s\n" step items "wall s" "cs s" ratio "cpu s" "cs cpu" ratio \
  "peak" "cs peak"
for n in ${VRN_BUILD_BENCH_ITEMS:-1000 10000}; do
  gen_template "$n" > "$work/big.ini"
  gen_schema "$n" > "$work/schema.cs"
  gen_rows "$n" > "$work/rows.cs"
  gen_extract "$n" > "$work/expected.ini"
  rm -f "$work/pristine.db"*
  "$cs" init "$work/pristine.db"
  "$cs" load "$work/pristine.db" "$top/examples/installation/seed.cs" "$work/schema.cs"

  alternate "$runs" prep_create run_create prep_floor run_load check_create check_load
  row create "$n"
  copy_store "$a/store.db" "$work/built.db"

  alternate "$runs" prep_extract run_extract true run_dump check_extract check_dump
  row extract "$n"

  alternate "$runs" prep_auto run_auto prep_floor run_load check_auto check_load
  row auto "$n"

  alternate "$runs" prep_trip run_trip prep_floor run_floor_trip check_trip check_floor_trip
  row trip "$n"

  alternate "$runs" prep_trip run_trip prep_floor_twice run_floor_twice check_trip check_floor_twice
  row trip2 "$n"
done
