#!/usr/bin/env bash
# The statistics report command on 1,000,000 generated request records,
# beside an awk one-liner computing the same counts per day and request
# type. Prints times and peak RSS; asserts nothing but that both agree.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
cli=$bdir/statistics/ztl-vrn-qx-statistics-reporting-cli
measure=$bdir/bench/statistics/stats_bench_measure
records=${STATS_BENCH_RECORDS:-1000000}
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
printf '[report]\ndata = data.csv\nperiod = day\ngroup = type\noutput = report.csv\n' > "$work/report.ini"
echo "records: $records ($(du -h "$work/data.csv" | cut -f1))"

run() {  # label, command...
  local label=$1; shift
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "$label: wall_s=%e max_rss_kb=%M" "$@"
  else
    printf '%s: ' "$label" >&2; "$measure" "$@"
  fi
}

run "statistics cli" "$cli" "$work/report.ini" > /dev/null
# The floor a user would reach for: count, errors, mean and max per day and type.
run "awk ($(readlink -f "$(command -v awk)"))" awk -F, 'NR > 1 {
  k = substr($1, 1, 10) FS $2; n[k]++; s[k] += $4; if ($4 + 0 > m[k]) m[k] = $4 + 0
  if ($5 == "error" || $5 + 0 >= 400) e[k]++
} END { for (k in n) printf "%s,%d,%d,%.1f,%d\n", k, n[k], e[k], s[k] / n[k], m[k] }' \
  "$work/data.csv" > "$work/awk.csv"

# Same counts, errors and maxima (means may differ in the last rounding).
cut -d, -f1-4,6 < "$work/awk.csv" | sort > "$work/a"
tail -n +2 "$work/report.csv" | cut -d, -f1-4,6 | sort > "$work/b"
if cmp -s "$work/a" "$work/b"; then
  echo "results agree: $(wc -l < "$work/b") groups"
else
  echo "RESULTS DIFFER"; diff "$work/a" "$work/b" | head
fi

# Memory follows the number of groups, not of records: group per hour and user.
printf '[report]\ndata = data.csv\nperiod = hour\ngroup = user\noutput = users.csv\n' > "$work/users.ini"
run "statistics cli, per hour and user" "$cli" "$work/users.ini" > /dev/null
echo "groups per hour and user: $(( $(wc -l < "$work/users.csv") - 1 ))"
run "awk, per hour and user" awk -F, 'NR > 1 {
  k = substr($1, 1, 13) FS $3; n[k]++; s[k] += $4; if ($4 + 0 > m[k]) m[k] = $4 + 0
  if ($5 == "error" || $5 + 0 >= 400) e[k]++
} END { for (k in n) printf "%s,%d,%d,%.1f,%d\n", k, n[k], e[k], s[k] / n[k], m[k] }' \
  "$work/data.csv" > /dev/null
