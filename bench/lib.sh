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
#
# It also sets CPU_A and CPU_B (median user + system seconds of the
# command's processes), CPU_RATIO (median of the pairwise CPU ratios), and
# MEM_A and MEM_B: the largest resident set (KiB) that a program run
# through `peak` inside the command reached over all runs ("-" when the
# command runs none through it).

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

# peak PROGRAM ARGS...: runs the program under GNU time, adding its peak
# resident set (KiB) to the file $VRN_PEAK_FILE when that is set (alternate
# sets it for each command it measures).
peak() {
  if [ -n "${VRN_PEAK_FILE:-}" ] && [ -x /usr/bin/time ]; then
    /usr/bin/time -a -o "$VRN_PEAK_FILE" -f "%M" "$@"
  else
    "$@"
  fi
}

# usage CMD...: runs CMD (a command or shell function) with its output
# discarded and prints "wall cpu peak": wall seconds, user + system seconds
# of the processes it ran (from the shell's own accounting of its
# children), and the largest resident set in KiB that `peak` saw ("-" for
# none).
usage() {
  # Locals carry a prefix: the command runs in their scope.
  local _u_t0 _u_t1 _u_cpu _u_mem _u_peak _u_clock
  _u_peak=$(mktemp); _u_clock=$(mktemp)
  _u_t0=$(now)
  # times in the same subshell (not in a pipe, whose fork would count
  # nothing): its second line is the children's user and system time.
  (VRN_PEAK_FILE=$_u_peak; "$@" >/dev/null 2>${VRN_BENCH_ERR:-/dev/null} || exit 1; times >"$_u_clock") ||
    { rm -f "$_u_peak" "$_u_clock"; echo "benchmark command failed: $*" >&2; return 1; }
  _u_t1=$(now)
  _u_cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
      printf "%.4f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$_u_clock")
  _u_mem=$(awk 'BEGIN { m = "-" } /^[0-9]+$/ { if (m == "-" || $1 > m) m = $1 } END { print m }' "$_u_peak")
  rm -f "$_u_peak" "$_u_clock"
  awk -v a="$_u_t0" -v b="$_u_t1" -v c="$_u_cpu" -v m="$_u_mem" 'BEGIN { printf "%.4f %s %s", b - a, c, m }'
}

# The larger of two peaks ("-" for none).
max_peak() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-") print b; else if (b == "-" || a + 0 >= b + 0) print a; else print b }'; }

alternate() {
  # Locals carry a prefix: the commands and preps run in their scope.
  local _a_runs=$1 _a_prep_a=$2 _a_cmd_a=$3 _a_prep_b=$4 _a_cmd_b=$5 _a_i _a_ua _a_ub
  local _a_ta _a_tb _a_ca _a_cb _a_ma _a_mb
  local _a_as="" _a_bs="" _a_rs="" _a_cas="" _a_cbs="" _a_crs=""
  MEM_A="-"; MEM_B="-"
  for ((_a_i = 0; _a_i <= _a_runs; _a_i++)); do
    "$_a_prep_a"; _a_ua=$(usage "$_a_cmd_a")
    "$_a_prep_b"; _a_ub=$(usage "$_a_cmd_b")
    [ "$_a_i" -eq 0 ] && continue  # the warm-up pair
    read -r _a_ta _a_ca _a_ma <<<"$_a_ua"
    read -r _a_tb _a_cb _a_mb <<<"$_a_ub"
    _a_as+="$_a_ta"$'\n'; _a_bs+="$_a_tb"$'\n'; _a_cas+="$_a_ca"$'\n'; _a_cbs+="$_a_cb"$'\n'
    _a_rs+=$(awk -v a="$_a_ta" -v b="$_a_tb" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')$'\n'
    _a_crs+=$(awk -v a="$_a_ca" -v b="$_a_cb" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')$'\n'
    MEM_A=$(max_peak "$MEM_A" "$_a_ma"); MEM_B=$(max_peak "$MEM_B" "$_a_mb")
  done
  MED_A=$(printf "%s" "$_a_as" | median)
  MED_B=$(printf "%s" "$_a_bs" | median)
  RATIO=$(printf "%s" "$_a_rs" | median)
  CPU_A=$(printf "%s" "$_a_cas" | median)
  CPU_B=$(printf "%s" "$_a_cbs" | median)
  CPU_RATIO=$(printf "%s" "$_a_crs" | median)
}

# copy_store FROM TO: a copy of a store that no process has open, with the
# writes its WAL file still holds (a program that exits without closing
# the store leaves them there); TO's own journal files go first.
copy_store() {
  rm -f "$2" "$2-wal" "$2-shm"
  cp "$1" "$2"
  if [ -f "$1-wal" ]; then cp "$1-wal" "$2-wal"; fi
}

# KiB as "12.3M" ("-" stays).
mib() { awk -v k="$1" 'BEGIN { if (k == "-") print "-"; else printf "%.1fM", k / 1024 }'; }

# same WHAT FILE_A FILE_B: stops the benchmark when the two outputs differ
# anywhere (compared whole, byte for byte).
same() {
  cmp -s "$2" "$3" && return 0
  echo "benchmark outputs differ: $1 ($2 vs $3)" >&2
  diff "$2" "$3" | head -20 >&2
  exit 1
}

# growth FROM TO: TO / FROM as "12.3x".
growth() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.1fx", b / a; else print "-" }'; }
