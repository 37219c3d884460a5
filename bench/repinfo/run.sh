#!/usr/bin/env bash
# Repository-info builder benchmark: ztl-vrn-build-repinfo on a generated
# repository ini of 100 and 1,000 v_rep repositories of 12 settings each,
# completed from a template of 22 settings, each step beside vrn-cs
# handling the same rows:
#
#   load     -rep of the ini into a new store  vrn-cs load of the rows
#   extract  -extract into an ini file         vrn-cs dump of the rows
#
# Each pair runs in turn after a warm-up pair; the medians of VRN_BENCH_RUNS
# runs (default 5) of wall and CPU time are printed with the medians of the
# pairwise ratios and the peak memory of each side. Every output of every
# run is compared whole (untimed, after the run): the store dumps of both
# sides with the generated rows, the extracted file with the generated
# ini. VRN_REPINFO_BENCH_SIZES sets
# the numbers of repositories (default "100 1000"). Prints figures;
# asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/vrn_cs/vrn-cs
rep=$bdir/repository_info/ztl-vrn-build-repinfo
for p in "$cs" "$rep"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

gen_ini() {
  awk -v repos="$1" 'BEGIN {
    print "[v_rep_default]"
    for (k = 0; k < 20; k++) printf "setting-%d = default%d\n", k, k
    print "encrypt-password =\nrepositoryname ="
    for (r = 0; r < repos; r++) {
      printf "\n[v_rep_%05d]\nrepositoryname = Repository %d\n", r, r
      for (k = 0; k < 20; k += 2) printf "setting_%d = value%d-%d,second\n", k, r, k
      printf "encrypt_password = pw%d\n", r
    }
  }'
}

# The rows the load writes, as `vrn-cs dump` writes them: each repository
# with its position, its own settings (names converted), then the
# template's settings it lacks.
gen_rows() {
  awk -v repos="$1" 'BEGIN {
    printf "[repository]\n\n[repository/v_rep_default]\nitem-position = 1\n"
    for (k = 0; k < 20; k++) printf "setting-%d:l = default%d\n", k, k
    print "encrypt-password =\nrepositoryname ="
    for (r = 0; r < repos; r++) {
      printf "\n[repository/v_rep_%05d]\nitem-position = %d\nrepositoryname:l = Repository %d\n", r, r + 2, r
      for (k = 0; k < 20; k += 2) printf "setting-%d:l = value%d-%d,second\n", k, r, k
      printf "encrypt-password:l = pw%d\n", r
      for (k = 1; k < 20; k += 2) printf "setting-%d:l = default%d\n", k, k
    }
  }'
}

# The extracted ini: the repositories without the template.
gen_extract() {
  awk -v repos="$1" 'BEGIN {
    for (r = 0; r < repos; r++) {
      printf "%s[v_rep_%05d]\nitem-position = %d\nrepositoryname = Repository %d\n", (r ? "\n" : ""), r, r + 2, r
      for (k = 0; k < 20; k += 2) printf "setting-%d = value%d-%d,second\n", k, r, k
      printf "encrypt-password = pw%d\n", r
      for (k = 1; k < 20; k += 2) printf "setting-%d = default%d\n", k, k
    }
  }'
}

dir=$work/site
mkdir -p "$dir"
printf '[configserver]\nstore = store.db\ncomponent-id = x\n' > "$dir/connections.ini"
export VRN_CONNECTION_FILE="$dir/connections.ini" VRN_LOG_FILE="$dir/log.txt"
"$cs" init "$work/empty.db"

fresh() { copy_store "$work/empty.db" "$1"; }
prep_load() { fresh "$dir/store.db"; : > "$VRN_LOG_FILE"; }
run_load() { peak "$rep" -rep="$work/reps.ini"; }
prep_floor() { fresh "$work/floor.db"; }
run_cs_load() { peak "$cs" load "$work/floor.db" "$work/rows.cs"; }
prep_extract() { rm -f "$work/out.ini"; : > "$VRN_LOG_FILE"; }
run_extract() { peak "$rep" -extract="$work/out.ini"; }
run_cs_dump() { peak "$cs" dump "$work/floor.db" repository > "$work/dump.cs"; }

dump_of() { "$cs" dump "$1" repository > "$2"; }

# The checks of every run's output, in full (alternate runs them untimed
# after each command).
check_rows() { dump_of "$1" "$work/got.cs"; same "$2 ($n repositories)" "$work/rows.cs" "$work/got.cs"; }
check_load() { check_rows "$dir/store.db" load; }
check_cs_load() { check_rows "$work/floor.db" "vrn-cs load"; }
check_extract() { same "extract ($n repositories)" "$work/expected.ini" "$work/out.ini"; }
check_cs_dump() { same "vrn-cs dump ($n repositories)" "$work/rows.cs" "$work/dump.cs"; }

row() {  # name, repositories: the last alternate's figures
  printf "%-8s %6s %8s %8s %7s %8s %8s %7s %8s %8s\n" "$1" "$2" "$MED_A" "$MED_B" "${RATIO}x" \
    "$CPU_A" "$CPU_B" "${CPU_RATIO}x" "$(mib "$MEM_A")" "$(mib "$MEM_B")"
}

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios"
printf "%-8s %6s %8s %8s %7s %8s %8s %7s %8s %8s\n" step repos "wall s" "cs s" ratio "cpu s" "cs cpu" ratio \
  "peak" "cs peak"
for n in ${VRN_REPINFO_BENCH_SIZES:-100 1000}; do
  gen_ini "$n" > "$work/reps.ini"
  gen_rows "$n" > "$work/rows.cs"
  gen_extract "$n" > "$work/expected.ini"

  alternate "$runs" prep_load run_load prep_floor run_cs_load check_load check_cs_load
  row load "$n"

  alternate "$runs" prep_extract run_extract true run_cs_dump check_extract check_cs_dump
  row extract "$n"
done
