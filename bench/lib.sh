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

# Timing of shell command lines with their CPU time and peak memory.
#
#   measure 'CMD LINE'
#
# runs the command line with bash under /usr/bin/time and sets M_WALL
# (seconds), M_CPU (user + system seconds of the command and what it
# waited for) and M_PEAK (the largest resident size among them, KB). A
# failing command stops the benchmark.
#
#   alternate_measured RUNS prep_a 'CMD A' check_a prep_b 'CMD B' check_b
#
# as alternate, each command line run by measure and followed by its check
# (a function that compares what the command wrote, in full, with what it
# should have written; "true" for none; a failing check stops the
# benchmark). Sets MED_A, MED_B (median wall seconds), CPU_A, CPU_B (median
# CPU seconds), PEAK_A, PEAK_B (median peak KB), RATIO and CPU_RATIO (the
# medians of the pairwise ratios A/B of wall and of CPU time).

measure() {
  local times a b u s
  times=$(mktemp)
  a=$(now)
  /usr/bin/time -f "%U %S %M" -o "$times" bash -c "$1" || { echo "benchmark command failed: $1" >&2; rm -f "$times"; return 1; }
  b=$(now)
  read -r u s M_PEAK <"$times"
  rm -f "$times"
  M_WALL=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", b - a }')
  M_CPU=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
}

alternate_measured() {
  local runs=$1 prep_a=$2 cmd_a=$3 check_a=$4 prep_b=$5 cmd_b=$6 check_b=$7 i
  local wa wc wp wall_a="" wall_b="" cpu_a="" cpu_b="" peak_a="" peak_b="" rw="" rc=""
  for ((i = 0; i <= runs; i++)); do
    "$prep_a"; measure "$cmd_a" || return 1; "$check_a" || return 1
    wa=$M_WALL wc=$M_CPU wp=$M_PEAK
    "$prep_b"; measure "$cmd_b" || return 1; "$check_b" || return 1
    [ "$i" -eq 0 ] && continue  # the warm-up pair
    wall_a+="$wa"$'\n'; cpu_a+="$wc"$'\n'; peak_a+="$wp"$'\n'
    wall_b+="$M_WALL"$'\n'; cpu_b+="$M_CPU"$'\n'; peak_b+="$M_PEAK"$'\n'
    rw+=$(awk -v a="$wa" -v b="$M_WALL" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')$'\n'
    rc+=$(awk -v a="$wc" -v b="$M_CPU" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')$'\n'
  done
  MED_A=$(printf "%s" "$wall_a" | median); MED_B=$(printf "%s" "$wall_b" | median)
  CPU_A=$(printf "%s" "$cpu_a" | median); CPU_B=$(printf "%s" "$cpu_b" | median)
  PEAK_A=$(printf "%s" "$peak_a" | median); PEAK_B=$(printf "%s" "$peak_b" | median)
  RATIO=$(printf "%s" "$rw" | median); CPU_RATIO=$(printf "%s" "$rc" | median)
}
