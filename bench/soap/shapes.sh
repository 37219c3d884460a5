#!/usr/bin/env bash
# Wall and CPU time and peak memory of the gateway for hostile but well-formed request
# shapes (see shapes.py) at 1, 4 and 16 MiB, run directly as a web server
# runs a CGI program. The Quillex stand-in reads each frame and answers
# nothing, so every request ends in a fault, after the whole road (parse,
# request text, send) has run. BENCH_SHAPE_SIZES overrides the sizes in MiB.
# Prints figures only.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
gateway=$bdir/soap_gateway/ztl-vrn-qx-soapgw
standin=$bdir/soap_gateway/qx_standin
for f in "$gateway" "$standin"; do
  [ -x "$f" ] || { echo "missing $f (build with -DVRN_BENCH=ON)"; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time (package time) is not installed"; exit 1; }
ns=${VRN_SOAP_NAMESPACE:-http://quillex.veron.example/soap/}3.5.00

work=$(mktemp -d)
spid=
cleanup() {
  [ -n "$spid" ] && kill "$spid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$standin" --mode empty --port-file "$work/qx.port" --max-seconds 900 >/dev/null &
spid=$!
for _ in $(seq 100); do [ -s "$work/qx.port" ] && break; sleep 0.05; done
qxport=$(cat "$work/qx.port")

printf "%-11s %6s %9s %9s %9s  %s\n" shape MiB "wall s" "cpu s" "peak MB" answer
for mib in ${BENCH_SHAPE_SIZES:-1 4 16}; do
  bytes=$((mib * 1024 * 1024))
  for shape in attributes namespaces elements leaf leaves; do
    /usr/bin/python3 "$top/bench/soap/shapes.py" "$shape" "$bytes" "$ns" >"$work/body.xml"
    len=$(stat -c %s "$work/body.xml")
    env -i REQUEST_METHOD=POST CONTENT_TYPE=text/xml CONTENT_LENGTH="$len" \
      ZTL_VRN_QX_HOST=127.0.0.1 ZTL_VRN_QX_PORT="$qxport" \
      /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$gateway" <"$work/body.xml" >"$work/answer.txt" || true
    read -r secs user sys kb <"$work/time.txt"
    answer=$(sed -n 's:.*<faultstring>\(.*\)</faultstring>.*:\1:p' "$work/answer.txt" | cut -c1-60)
    [ -n "$answer" ] || answer="(response)"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    printf "%-11s %6d %9s %9s %9d  %s\n" "$shape" "$mib" "$secs" "$cpu" $((kb / 1024)) "$answer"
  done
done
