#!/usr/bin/env bash
# The statistics report command on 1,000,000 generated request records
# (STATS_BENCH_RECORDS), beside its floor: awk computing the same report
# (count, errors, mean and max per period and group, sorted, with the same
# header and the same rounding of the mean) and writing it to a file. The
# two run in turn (bench/lib.sh alternate) after a warm-up pair; printed
# are the medians of VRN_BENCH_RUNS runs (default 5) of wall and CPU time,
# the medians of the pairwise ratios, and each side's peak memory over the
# timed runs. Both reports of every run are compared in full, byte for
# byte, and a difference stops the benchmark. Two reports: per day and
# request type (few groups), and per hour and user (memory follows the
# number of groups, not of records).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
cli=$bdir/statistics/ztl-vrn-qx-statistics-reporting-cli
[ -x "$cli" ] || { echo "missing $cli (build first)"; exit 1; }
records=${STATS_BENCH_RECORDS:-1000000}
runs=${VRN_BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 90 days x 8 request types, 500 users, about 3% errors.
awk -v n="$records" 'BEGIN {
  srand(42); split("login search report export download admin print mail", t, " ")
  print "time,type,user,duration_ms,result"
  for (i = 0; i < n; i++) {
    d = int(rand() * 90); m = int(d / 30) + 10; day = d % 30 + 1
    r = rand(); res = r < 0.02 ? "error" : (r < 0.03 ? "503" : (r < 0.5 ? "ok" : "200"))
    printf "2026-%02d-%02dT%02d:%02d:%02d,%s,user%03d,%d,%s\n", m, day, int(rand()*24),
      int(rand()*60), int(rand()*60), t[int(rand()*8)+1], int(rand()*500), int(rand()*5000), res
  }
}' > "$work/data.csv"
printf '[report]\ndata = data.csv\nperiod = day\ngroup = type\noutput = report.csv\n' > "$work/day-type.ini"
printf '[report]\ndata = data.csv\nperiod = hour\ngroup = user\noutput = report.csv\n' > "$work/hour-user.ini"
echo "records: $records ($(du -h "$work/data.csv" | cut -f1)); awk: $(readlink -f "$(command -v awk)")"

# The floor a user would reach for, for the data above: the key is the
# period label and the group; the mean is rounded half up to a tenth in
# whole numbers, as the report rounds it; rows in byte order of the key.
floor_report() {  # period_end group_field group_header
  {
    printf 'period,%s,count,errors,mean_ms,max_ms\n' "$3"
    peak awk -F, -v hour="$1" -v g="$2" 'NR > 1 {
      k = (hour ? substr($1, 1, 10) " " substr($1, 12, 2) ":00" : substr($1, 1, 10)) FS $g
      n[k]++; s[k] += $4; if ($4 + 0 > m[k]) m[k] = $4 + 0
      if ($5 == "error" || $5 + 0 >= 400) e[k]++
    } END {
      for (k in n) {
        tenths = int((s[k] * 20 + n[k]) / (2 * n[k]))
        printf "%s,%d,%d,%d.%d,%d\n", k, n[k], e[k], int(tenths / 10), tenths % 10, m[k]
      }
    }' "$work/data.csv" | peak env LC_ALL=C sort
  } > "$work/floor.csv"
}

report=day-type
run_cli() { peak "$cli" "$work/$report.ini"; }
run_floor() {
  if [ "$report" = day-type ]; then floor_report 0 2 request_type; else floor_report 1 3 user; fi
}
clean() { rm -f "$work/report.csv" "$work/floor.csv"; }
check_cli() {
  # The first report of a kind is the reference of the later ones; the
  # floor's of the same run is compared with it.
  [ -f "$work/reference.csv" ] || cp "$work/report.csv" "$work/reference.csv"
  same "statistics report ($report)" "$work/reference.csv" "$work/report.csv"
}
check_floor() { same "awk report ($report)" "$work/reference.csv" "$work/floor.csv"; }

echo "medians of $runs runs each, commands in turn; ratio = median of the pairwise ratios"
printf "%-10s %7s %8s %8s %8s %8s %8s %7s %9s %9s\n" report groups "wall s" "awk s" ratio "cpu s" "awk cpu" ratio peak "awk peak"
for report in day-type hour-user; do
  rm -f "$work/reference.csv"
  alternate "$runs" clean run_cli clean run_floor check_cli check_floor
  printf "%-10s %7d %8s %8s %7sx %8s %8s %6sx %9s %9s\n" "$report" $(( $(wc -l < "$work/reference.csv") - 1 )) \
    "$MED_A" "$MED_B" "$RATIO" "$CPU_A" "$CPU_B" "$CPU_RATIO" "$(mib "$MEM_A")" "$(mib "$MEM_B")"
done
echo "(both reports of every run compared in full, byte for byte)"
