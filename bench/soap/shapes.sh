#!/usr/bin/env bash
# Wall and CPU time and peak memory of the gateway for hostile but
# well-formed request shapes (see shapes.py) at 1, 4 and 16 MiB, run
# directly as a web server runs a CGI program, in turn with its floor, the
# bare CGI (reads the body, writes a fixed answer), on the same body:
# BENCH_RUNS (default 5, at least 5) pairs after a warm-up pair, medians,
# and the medians of the pairwise ratios gateway/floor. The Quillex
# stand-in reads each frame and answers nothing, so every request ends in
# a fault after the whole road (parse, request text, send) has run.
# Every answer of every run is compared in full with the answer that the
# formats give (shapes.py --answer); once per size the request text the
# server got is compared in full too, through a stand-in that echoes it.
# BENCH_SHAPE_SIZES overrides the sizes in MiB. Prints figures only.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
gateway=$bdir/soap_gateway/ztl-vrn-qx-soapgw
standin=$bdir/soap_gateway/qx_standin
floor=$bdir/bench/soap/soap_floor_cgi
for f in "$gateway" "$standin" "$floor"; do
  [ -x "$f" ] || { echo "missing $f (build with -DVRN_BENCH=ON)"; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time (package time) is not installed"; exit 1; }
ns=${VRN_SOAP_NAMESPACE:-http://quillex.veron.example/soap/}3.5.00
runs=${BENCH_RUNS:-5}
[ "$runs" -lt 5 ] && runs=5

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for mode in empty normal; do
  "$standin" --mode "$mode" --port-file "$work/qx-$mode.port" --max-seconds 3600 >/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/qx-$mode.port" ] && break; sleep 0.05; done
done

# A CGI run of program on the body against the stand-in in mode, its
# answer to file.
cgi_run() {
  local program=$1 mode=$2 file=$3
  echo "env -i REQUEST_METHOD=POST CONTENT_TYPE=text/xml CONTENT_LENGTH=$(stat -c %s "$work/body.xml")" \
    "ZTL_VRN_QX_HOST=127.0.0.1 ZTL_VRN_QX_PORT=$(cat "$work/qx-$mode.port") '$program' <'$work/body.xml' >'$file'"
}
same() {
  cmp -s "$1" "$2" || { echo "answer differs from the expected one: $1" >&2; return 1; }
}
check_gateway() { same "$work/answer-gateway.txt" "$work/expected-gateway.txt"; }
check_floor() { same "$work/answer-floor.txt" "$work/expected-floor.txt"; }
python3 "$top/bench/soap/answers.py" floor >"$work/expected-floor.txt"

printf "%-11s %4s %9s %9s %6s %9s %9s %6s %8s %8s  %s\n" shape MiB "gw wall" "floor" "wall x" "gw cpu" "floor" "cpu x" \
  "gw MB" "floor MB" answer
for mib in ${BENCH_SHAPE_SIZES:-1 4 16}; do
  bytes=$((mib * 1024 * 1024))
  for shape in attributes namespaces elements leaf leaves; do
    python3 "$top/bench/soap/shapes.py" "$shape" "$bytes" "$ns" >"$work/body.xml"
    python3 "$top/bench/soap/shapes.py" --answer empty "$shape" "$bytes" "$ns" >"$work/expected-gateway.txt"
    alternate_measured "$runs" true "$(cgi_run "$gateway" empty "$work/answer-gateway.txt")" check_gateway \
      true "$(cgi_run "$floor" empty "$work/answer-floor.txt")" check_floor
    answer=$(sed -n 's:.*<faultstring>\(.*\)</faultstring>.*:\1:p' "$work/answer-gateway.txt" | cut -c1-48)
    printf "%-11s %4d %9.3f %9.3f %6.2f %9.2f %9.2f %6.2f %8.1f %8.1f  %s\n" "$shape" "$mib" "$MED_A" "$MED_B" "$RATIO" \
      "$CPU_A" "$CPU_B" "$CPU_RATIO" "$(awk -v k="$PEAK_A" 'BEGIN { print k / 1024 }')" \
      "$(awk -v k="$PEAK_B" 'BEGIN { print k / 1024 }')" "$answer"
    if [ "$shape" = leaf ]; then
      # The request text the server got, in full: echoed in the response.
      python3 "$top/bench/soap/shapes.py" --answer normal leaf "$bytes" "$ns" >"$work/expected-gateway.txt"
      bash -c "$(cgi_run "$gateway" normal "$work/answer-gateway.txt")"
      check_gateway
    fi
  done
done
echo "(every answer compared in full; the leaf's request text as the server got it too)"
