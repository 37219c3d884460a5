#!/usr/bin/env bash
# Schema builder benchmark: ztl-vrn-build_schema on a generated schema ini
# of 2,000 and 20,000 attributes (items of 20 attributes, each with a
# validator, every fourth a list with three optional values), each step
# beside vrn-cs loading the same tree into a store of the same size:
#
#   build    -s into a new store               vrn-cs load of the tree
#   rebuild  -s over the existing schema (the  vrn-cs load of the tree
#            old one is deleted in the same
#            transaction)
#
# Each pair runs in turn after a warm-up pair; the medians of VRN_BENCH_RUNS
# runs (default 5) of wall and CPU time are printed with the medians of the
# pairwise ratios and the peak memory of each side. Every output of every
# run is compared whole (untimed, after the run): the store dumps of both
# sides with the generated tree.
# VRN_SCHEMA_BENCH_SIZES sets the numbers of attributes (default "2000
# 20000", multiples of 20). Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/vrn_cs/vrn-cs
schema=$bdir/schema_builder/ztl-vrn-build_schema
for p in "$cs" "$schema"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

gen_schema() {
  awk -v attrs="$1" 'BEGIN {
    per = 20; items = attrs / per
    printf "[root]\nschema_type = bench\ndisplay-name = Bench\nchildren = main\n\n"
    printf "[main]\nname = main\nitemtype = directory-schema\nchildren ="
    for (i = 0; i < items; i++) printf "%sitem%05d", (i ? "," : " "), i
    printf "\n"
    for (i = 0; i < items; i++) {
      printf "\n[main/item%05d]\nname = item%05d\nitemtype = item-schema\nproperties = display-name\ndisplay-name = Item %d\nnew =", i, i, i
      for (a = 0; a < per; a++) printf "%sa%02d", (a ? "," : " "), a
      printf "\n"
      for (a = 0; a < per; a++) {
        printf "\n[main/item%05d/a%02d]\nname = a%02d\nitemtype = __attribute__\n", i, a, a
        if (a % 4 == 0) printf "attribute-type = list\noptional_1 = 1=One\noptional_2 = 2=Two\noptional_3 = 3=Three\n"
        printf "properties = default-value,update-during-migration\ndefault-value = v%d\nupdate-during-migration = %d\n", a, a % 3
        printf "validators = check\ncheck = validator-type=LimitedStringValidator\177chars-limit=64\177set-validator=NamesCharsValidator\n"
      }
    }
  }'
}

# The tree the build writes, as `vrn-cs dump` writes it (the seed of
# `vrn-cs load`).
gen_tree() {
  awk -v attrs="$1" 'BEGIN {
    per = 20; items = attrs / per; p = "configuration-schemas/bench"
    printf "[%s]\nitemtype = __class__\n\n[%s/bench]\n%%kind = directory-schema\n", p, p
    printf "\n[%s/bench/main]\n%%kind = directory-schema\n", p
    for (i = 0; i < items; i++) {
      printf "\n[%s/bench/main/item%05d]\n%%kind = item-schema\ndisplay-name = Item %d\n", p, i, i
      for (a = 0; a < per; a++) {
        printf "\n[%s/bench/main/item%05d/a%02d]\n%%kind = attribute-schema\n", p, i, a
        printf "attribute-type = %s\ndefault-value = v%d\nupdate-during-migration = %d\n", (a % 4 ? "free" : "list"), a, a % 3
        if (a % 4 == 0) printf "?op1 = One\n?op2 = Two\n?op3 = Three\n"
        printf "!check:l = chars-limit=64,set-validator=NamesCharsValidator,validator-type=LimitedStringValidator\n"
      }
    }
  }'
}

dir=$work/site
mkdir -p "$dir"
printf '[configserver]\napplication-root = .\nstore = store.db\n' > "$dir/connections.ini"
export VRN_CONNECTION_FILE=$dir/connections.ini VRN_LOG_FILE=$dir/log.txt
"$cs" init "$work/empty.db"

fresh() { copy_store "$1" "$2"; }
prep_build() { fresh "$work/empty.db" "$dir/store.db"; : > "$VRN_LOG_FILE"; }
prep_rebuild() { fresh "$work/built.db" "$dir/store.db"; : > "$VRN_LOG_FILE"; }
run_build() { peak "$schema" -s="$work/schema.ini"; }
prep_floor() { fresh "$work/empty.db" "$work/floor.db"; }
run_load() { peak "$cs" load "$work/floor.db" "$work/tree.cs"; }

dump_of() { "$cs" dump "$1" configuration-schemas/bench > "$2"; }

# The checks of every run's output, in full (alternate runs them untimed
# after each command).
check_tree() { dump_of "$1" "$work/got.cs"; same "$2 ($attrs attributes)" "$work/tree.cs" "$work/got.cs"; }
check_build() { check_tree "$dir/store.db" "$step"; }
check_load() { check_tree "$work/floor.db" "vrn-cs load"; }

row() {  # name, attributes: the last alternate's figures
  printf "%-8s %6s %8s %8s %7s %8s %8s %7s %8s %8s\n" "$1" "$2" "$MED_A" "$MED_B" "${RATIO}x" \
    "$CPU_A" "$CPU_B" "${CPU_RATIO}x" "$(mib "$MEM_A")" "$(mib "$MEM_B")"
}

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios"
printf "%-8s %6s %8s %8s %7s %8s %8s %7s %8s %8s\n" step attrs "wall s" "cs s" ratio "cpu s" "cs cpu" ratio \
  "peak" "cs peak"
for attrs in ${VRN_SCHEMA_BENCH_SIZES:-2000 20000}; do
  gen_schema "$attrs" > "$work/schema.ini"
  gen_tree "$attrs" > "$work/tree.cs"

  step=build
  alternate "$runs" prep_build run_build prep_floor run_load check_build check_load
  row build "$attrs"
  copy_store "$dir/store.db" "$work/built.db"

  step=rebuild
  alternate "$runs" prep_rebuild run_build prep_floor run_load check_build check_load
  row rebuild "$attrs"
done
