#!/usr/bin/env bash
# Wall and CPU time and peak memory of the gateway for hostile but
# well-formed request shapes (see shapes.py: the attribute, namespace,
# element and leaf shapes, elements of 256 attributes with new or the same
# names, elements of 256 new namespace declarations, and an EBCDIC body
# behind a declaration that names its encoding) at 1, 4 and 16 MiB, run
# directly as a web server runs a CGI program, in turn with its floor, the
# bare CGI (reads the body, writes a fixed answer), on the same body
# (bench/lib.sh alternate): BENCH_RUNS (default 5, at least 5) pairs after
# a warm-up pair, medians, the medians of the pairwise ratios
# gateway/floor, and each side's peak memory over the timed runs. The Quillex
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

port_empty=$(cat "$work/qx-empty.port")
port_normal=$(cat "$work/qx-normal.port")

# A CGI run of the program on the body against the stand-in at the port,
# its answer to the file.
cgi_run() {
  peak env -i REQUEST_METHOD=POST CONTENT_TYPE=text/xml CONTENT_LENGTH="$length" \
    ZTL_VRN_QX_HOST=127.0.0.1 ZTL_VRN_QX_PORT="$2" "$1" <"$work/body.xml" >"$3"
}
run_gateway() { cgi_run "$gateway" "$port_empty" "$work/answer-gateway.txt"; }
run_floor() { cgi_run "$floor" "$port_empty" "$work/answer-floor.txt"; }
check_gateway() { same "gateway, $shape at $size_mib MiB" "$work/expected-gateway.txt" "$work/answer-gateway.txt"; }
check_floor() { same "bare CGI, $shape at $size_mib MiB" "$work/expected-floor.txt" "$work/answer-floor.txt"; }
python3 "$top/bench/soap/answers.py" floor >"$work/expected-floor.txt"

printf "%-11s %4s %9s %9s %6s %9s %9s %6s %8s %8s  %s\n" shape MiB "gw wall" "floor" "wall x" "gw cpu" "floor" "cpu x" \
  "gw peak" "floor pk" answer
for size_mib in ${BENCH_SHAPE_SIZES:-1 4 16}; do
  bytes=$((size_mib * 1024 * 1024))
  for shape in attributes namespaces elements leaf leaves attrs-new attrs-same ns-new declared; do
    python3 "$top/bench/soap/shapes.py" "$shape" "$bytes" "$ns" >"$work/body.xml"
    python3 "$top/bench/soap/shapes.py" --answer empty "$shape" "$bytes" "$ns" >"$work/expected-gateway.txt"
    length=$(stat -c %s "$work/body.xml")
    alternate "$runs" true run_gateway true run_floor check_gateway check_floor
    answer=$(sed -n 's:.*<faultstring>\(.*\)</faultstring>.*:\1:p' "$work/answer-gateway.txt" | cut -c1-48)
    printf "%-11s %4d %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f %8s %8s  %s\n" "$shape" "$size_mib" "$MED_A" "$MED_B" "$RATIO" \
      "$CPU_A" "$CPU_B" "$CPU_RATIO" "$(mib "$MEM_A")" "$(mib "$MEM_B")" "$answer"
    if [ "$shape" = leaf ]; then
      # The request text the server got, in full: echoed in the response.
      python3 "$top/bench/soap/shapes.py" --answer normal leaf "$bytes" "$ns" >"$work/expected-echo.txt"
      cgi_run "$gateway" "$port_normal" "$work/answer-echo.txt"
      same "gateway, the leaf's request text at $size_mib MiB" "$work/expected-echo.txt" "$work/answer-echo.txt"
    fi
  done
done
echo "(every answer compared in full; the leaf's request text as the server got it too)"
