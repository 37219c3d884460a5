# Shared by the bench/*/run.sh scripts: timing of two commands in turn.
#
#   alternate RUNS prep_a cmd_a prep_b cmd_b
#
# runs prep_a, times cmd_a, runs prep_b, times cmd_b, RUNS times in turn
# (A B A B ...), after one untimed warm-up pair, and sets MED_A and MED_B
# (median seconds) and RATIO (median of the pairwise ratios A/B, so that a
# drift of the machine's speed during the runs does not move it). A prep
# function (copying a pristine store, removing an output) is not timed;
# "true" for none. A command's output goes to /dev/null; a failing command
# stops the benchmark.

now() { date +%s.%N; }
# Seconds from the time a to the time b (both from now).
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# a / b as "N.Nx", or "-" when b is zero.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "-" }'; }

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

timed() {
  local a b
  a=$(now)
  "$@" >/dev/null 2>&1 || { echo "benchmark command failed: $*" >&2; return 1; }
  b=$(now)
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", b - a }'
}

alternate() {
  local runs=$1 prep_a=$2 cmd_a=$3 prep_b=$4 cmd_b=$5 i ta tb
  local as="" bs="" rs=""
  for ((i = 0; i <= runs; i++)); do
    "$prep_a"; ta=$(timed "$cmd_a")
    "$prep_b"; tb=$(timed "$cmd_b")
    [ "$i" -eq 0 ] && continue  # the warm-up pair
    as+="$ta"$'\n'; bs+="$tb"$'\n'
    rs+=$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')$'\n'
  done
  MED_A=$(printf "%s" "$as" | median)
  MED_B=$(printf "%s" "$bs" | median)
  RATIO=$(printf "%s" "$rs" | median)
}

# growth FROM TO: TO / FROM as "12.3x".
growth() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.1fx", b / a; else print "-" }'; }

# Wall and CPU time of one run, and peak memory:
#
#   timed_cpu CMD...   prints "WALL CPU" in seconds (CPU: user + system of
#                      the command and its children), to the millisecond
#   peak_kb PROGRAM ARGS...
#                      prints the program's largest resident set in KiB
#                      (GNU time, so a program, not a shell function; "-"
#                      without /usr/bin/time)
#   alternate_cpu RUNS prep_a cmd_a prep_b cmd_b
#                      as alternate, and also sets CPU_A and CPU_B (median
#                      CPU seconds) and CPU_RATIO (median of the pairwise
#                      CPU ratios A/B)
#
# A command's output goes to /dev/null; a failing command stops the
# benchmark.
timed_cpu() {
  local TIMEFORMAT='%3R %3U %3S' t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || { echo "benchmark command failed: $*" >&2; return 1; }
  awk '{ printf "%.4f %.4f", $1, $2 + $3 }' <<<"$t"
}

peak_kb() {
  [ -x /usr/bin/time ] || { echo "-"; return 0; }
  local f
  f=$(mktemp)
  /usr/bin/time -f %M -o "$f" "$@" >/dev/null 2>&1 || { rm -f "$f"; echo "benchmark command failed: $*" >&2; return 1; }
  tail -n 1 "$f"
  rm -f "$f"
}

alternate_cpu() {
  local runs=$1 prep_a=$2 cmd_a=$3 prep_b=$4 cmd_b=$5 i a b wa ca wb cb
  local as="" bs="" rs="" cas="" cbs="" crs=""
  for ((i = 0; i <= runs; i++)); do
    "$prep_a"; a=$(timed_cpu "$cmd_a")
    "$prep_b"; b=$(timed_cpu "$cmd_b")
    [ "$i" -eq 0 ] && continue  # the warm-up pair
    read -r wa ca <<<"$a"
    read -r wb cb <<<"$b"
    as+="$wa"$'\n'; bs+="$wb"$'\n'; cas+="$ca"$'\n'; cbs+="$cb"$'\n'
    rs+=$(awk -v a="$wa" -v b="$wb" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')$'\n'
    crs+=$(awk -v a="$ca" -v b="$cb" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')$'\n'
  done
  MED_A=$(printf "%s" "$as" | median)
  MED_B=$(printf "%s" "$bs" | median)
  RATIO=$(printf "%s" "$rs" | median)
  CPU_A=$(printf "%s" "$cas" | median)
  CPU_B=$(printf "%s" "$cbs" | median)
  CPU_RATIO=$(printf "%s" "$crs" | median)
}
