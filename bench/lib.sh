# Shared by the bench/*/run.sh scripts: one way to time a program beside
# its floor.
#
#   alternate RUNS prep_a cmd_a prep_b cmd_b [check_a check_b]
#
# runs prep_a, times cmd_a, runs check_a, runs prep_b, times cmd_b, runs
# check_b, RUNS times in turn (A B A B ...) after one untimed warm-up pair.
# A prep (copying a pristine store, removing an output) and a check (a
# function that compares what the command wrote, in full, with what it
# should have written, and fails or exits when it differs) are not timed;
# "true" for none, and a missing check is none. A command's standard
# output goes to /dev/null unless it sends it elsewhere itself; a failing
# command or check stops the benchmark, showing the command's last error
# lines.
#
# Sets, over the timed runs:
#   MED_A, MED_B      median wall seconds
#   RATIO             median of the pairwise wall ratios A/B (a drift of the
#                     machine's speed during the runs moves both sides of a
#                     pair alike, so it does not move this)
#   CPU_A, CPU_B      median user + system seconds of the processes the
#                     command ran (the shell's own accounting of its
#                     waited-for children, so also of their children)
#   CPU_RATIO         median of the pairwise CPU ratios A/B
#   MEM_A, MEM_B      the largest resident set (KiB) that a program run
#                     through `peak` inside the command reached in any run,
#                     "-" when the command runs none through it
#
# The commands run in the benchmark's own shell, not in a subshell, and
# the clock is the shell's own (EPOCHREALTIME): nothing but the command is
# started between the two readings.

# peak PROGRAM ARGS...: runs the program under GNU time, adding its peak
# resident set (KiB) to the file $VRN_PEAK_FILE when that is set (alternate
# sets it for each command it times). Without /usr/bin/time the program
# just runs.
peak() {
  if [ -n "${VRN_PEAK_FILE:-}" ] && [ -x /usr/bin/time ]; then
    /usr/bin/time -a -o "$VRN_PEAK_FILE" -f "%M" "$@"
  else
    "$@"
  fi
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Seconds of user + system time of the shell's children from the output
# of `times` (its second line).
_children_cpu() {
  awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.4f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$1"
}

# The largest peak in a file of `peak` lines, "-" for none.
_largest_peak() {
  awk 'BEGIN { m = "-" } /^[0-9]+$/ { if (m == "-" || $1 + 0 > m + 0) m = $1 } END { print m }' "$1"
}

# The larger of two peaks ("-" for none).
_max_peak() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-") print b; else if (b == "-" || a + 0 >= b + 0) print a; else print b }'; }

# _timed_run CMD: runs the command function once and sets _T_WALL, _T_CPU
# and _T_MEM. The files are made before the first clock reading.
_timed_run() {
  local _t_cmd=$1 _t0 _t1 _t_status=0
  : >"$_ALT_PEAK"
  times >"$_ALT_CPU0"
  _t0=$EPOCHREALTIME
  VRN_PEAK_FILE=$_ALT_PEAK "$_t_cmd" >/dev/null 2>"$_ALT_ERR" || _t_status=$?
  _t1=$EPOCHREALTIME
  times >"$_ALT_CPU1"
  if [ "$_t_status" -ne 0 ]; then
    echo "benchmark command failed (status $_t_status): $_t_cmd" >&2
    tail -n 20 "$_ALT_ERR" >&2
    exit 1
  fi
  # The clock reads with the locale's decimal mark.
  _T_WALL=$(awk -v a="${_t0/,/.}" -v b="${_t1/,/.}" 'BEGIN { printf "%.4f", b - a }')
  _T_CPU=$(awk -v a="$(_children_cpu "$_ALT_CPU0")" -v b="$(_children_cpu "$_ALT_CPU1")" 'BEGIN { printf "%.4f", b - a }')
  _T_MEM=$(_largest_peak "$_ALT_PEAK")
}

# _checked CHECK WHAT: runs the check (if any); a failure stops the benchmark.
_checked() {
  [ -z "$1" ] && return 0
  "$1" || { echo "benchmark check failed: $1 (after $2)" >&2; exit 1; }
}

alternate() {
  # Locals carry a prefix: the commands and preps run in their scope.
  local _a_runs=$1 _a_prep_a=$2 _a_cmd_a=$3 _a_prep_b=$4 _a_cmd_b=$5 _a_check_a=${6:-} _a_check_b=${7:-}
  local _a_i _a_ta _a_ca _a_ma
  local _a_as="" _a_bs="" _a_rs="" _a_cas="" _a_cbs="" _a_crs=""
  local _a_dir
  _a_dir=$(mktemp -d)
  _ALT_PEAK=$_a_dir/peak _ALT_CPU0=$_a_dir/cpu0 _ALT_CPU1=$_a_dir/cpu1 _ALT_ERR=$_a_dir/err
  MEM_A="-"; MEM_B="-"
  for ((_a_i = 0; _a_i <= _a_runs; _a_i++)); do
    "$_a_prep_a"
    _timed_run "$_a_cmd_a"
    _a_ta=$_T_WALL _a_ca=$_T_CPU _a_ma=$_T_MEM
    _checked "$_a_check_a" "$_a_cmd_a"
    "$_a_prep_b"
    _timed_run "$_a_cmd_b"
    _checked "$_a_check_b" "$_a_cmd_b"
    [ "$_a_i" -eq 0 ] && continue  # the warm-up pair
    _a_as+="$_a_ta"$'\n'; _a_bs+="$_T_WALL"$'\n'; _a_cas+="$_a_ca"$'\n'; _a_cbs+="$_T_CPU"$'\n'
    _a_rs+=$(awk -v a="$_a_ta" -v b="$_T_WALL" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')$'\n'
    _a_crs+=$(awk -v a="$_a_ca" -v b="$_T_CPU" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')$'\n'
    MEM_A=$(_max_peak "$MEM_A" "$_a_ma"); MEM_B=$(_max_peak "$MEM_B" "$_T_MEM")
  done
  rm -rf "$_a_dir"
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

# The python3 interpreter itself, as a path: python3 on PATH may be a
# version manager's launcher script that starts a shell first, which a
# floor must not be charged for.
real_python3() { python3 -c 'import sys; print(sys.executable)'; }

# query_plan DB SQL: prints SQLite's plan of the floor's query, so that a
# reader sees it reads through the indexes and sorts nothing.
query_plan() {
  echo "floor query plan:"
  sqlite3 "$1" "EXPLAIN QUERY PLAN $2" | sed 's/^/    /'
}
