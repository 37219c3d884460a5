#!/usr/bin/env bash
# Requests per second through lighttpd + gateway + stand-in Quillex server,
# beside lighttpd + each of two floor programs linked the same way: the
# bare CGI (reads the body, writes a fixed answer) and the XML floor (the
# same after starting the XML library and parsing the request: the least
# any gateway on this parser can cost). 8 concurrent clients on 127.0.0.1;
# every response is compared in full by the load client (status, length,
# the whole body as the answer formats give it, bench/soap/answers.py),
# and the CPU time per request of each CGI program is the user and system
# time lighttpd's finished children used, divided by the requests.
# After a warm-up round, BENCH_REQUESTS (default 3000) requests per program
# are sent in BENCH_ROUNDS (default 6, at least 5) rounds in which the
# programs take turns in a rotating order, so a change in the machine's
# load weighs on all alike; each figure is the median of the rounds, each
# ratio the median of the rounds' ratios. Then one request run directly,
# gateway and XML floor in turn (CPU time and peak memory), and the hostile
# request shapes (shapes.sh). Prints figures only.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
gateway=$bdir/soap_gateway/ztl-vrn-qx-soapgw
standin=$bdir/soap_gateway/qx_standin
floor=$bdir/bench/soap/soap_floor_cgi
xfloor=$bdir/bench/soap/soap_xerces_floor_cgi
load=$bdir/bench/soap/soap_load
requests=${BENCH_REQUESTS:-3000}
concurrency=8
for f in "$gateway" "$standin" "$floor" "$xfloor" "$load"; do
  [ -x "$f" ] || { echo "missing $f (build with -DVRN_BENCH=ON)"; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time (package time) is not installed"; exit 1; }
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$standin" --mode normal --port-file "$work/qx.port" --max-seconds 7200 >/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/qx.port" ] && break; sleep 0.05; done
qxport=$(cat "$work/qx.port")

mkdir -p "$work/docroot/gw/soap" "$work/docroot/floor/soap" "$work/docroot/xfloor/soap"
cp "$gateway" "$work/docroot/gw/soap/ztl-vrn-qx-soapgw"
cp "$floor" "$work/docroot/floor/soap/soap_floor_cgi"
cp "$xfloor" "$work/docroot/xfloor/soap/soap_xerces_floor_cgi"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/lighttpd.conf" <<CONF
server.modules = ("mod_setenv", "mod_cgi")
server.document-root = "$work/docroot"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$work/error.log"
server.max-connections = 256
cgi.assign = ("/ztl-vrn-qx-soapgw" => "", "/soap_floor_cgi" => "", "/soap_xerces_floor_cgi" => "")
setenv.add-environment = ("ZTL_VRN_QX_HOST" => "127.0.0.1", "ZTL_VRN_QX_PORT" => "$qxport")
CONF
"$lighttpd" -D -f "$work/lighttpd.conf" &
lpid=$!
pids+=($lpid)
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
  sleep 0.05
done

ns=${VRN_SOAP_NAMESPACE:-http://quillex.veron.example/soap/}3.5.00
printf "<?xml version='1.0' encoding='UTF-8'?><s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body><q:params_login xmlns:q='%s'><q:user>ann smith</q:user><q:lang>en</q:lang></q:params_login></s:Body></s:Envelope>" "$ns" > "$work/body.xml"
text="RequestType=login&doclang=xml&user=ann+smith&lang=en&&elemtemplate=empty.txt&doclang=xml&"
python3 "$top/bench/soap/answers.py" --body floor >"$work/expected-floor.xml"
python3 "$top/bench/soap/answers.py" --body login "$ns" /gw/soap/ztl-vrn-qx-soapgw "$text" >"$work/expected-gateway.xml"

# Children's CPU time of lighttpd in clock ticks (utime+stime of waited-for children).
child_ticks() { awk '{print $16 + $17}' "/proc/$lpid/stat"; }
hz=$(getconf CLK_TCK)

rounds=${BENCH_ROUNDS:-6}
[ "$rounds" -lt 5 ] && rounds=5
per_round=$(( (requests + rounds - 1) / rounds ))

# One run of the load client: prints "<req/s> <failed> <child ticks used>";
# a response that is not the expected one in full stops the benchmark.
measure_load() {
  local path=$1 expected=$2 count=$3 before after out
  before=$(child_ticks)
  out=$("$load" "$port" "$path" "$work/body.xml" "$expected" "$count" $concurrency)
  after=$(child_ticks)
  [ "${out#* }" = 0 ] || { echo "$path: ${out#* } responses differ from the expected one" >&2; return 1; }
  echo "$out $((after - before))"
}

paths=(/floor/soap/soap_floor_cgi /xfloor/soap/soap_xerces_floor_cgi /gw/soap/ztl-vrn-qx-soapgw)
expected=("$work/expected-floor.xml" "$work/expected-floor.xml" "$work/expected-gateway.xml")
# The warm-up round.
for i in 0 1 2; do measure_load "${paths[$i]}" "${expected[$i]}" 200 >/dev/null; done

linked=$(file -b "$gateway" | grep -o 'statically linked\|dynamically linked' || echo "linked")
echo "lighttpd + CGI on 127.0.0.1, $((per_round * rounds)) POSTs per program in $rounds rotating rounds after a warm-up, $concurrency concurrent clients, $(nproc) cores; gateway $linked"
results=$work/rounds.txt
: >"$results"
for ((r = 0; r < rounds; r++)); do
  # Rotate which program goes first, so none always follows another.
  declare -A got=()
  for k in 0 1 2; do
    i=$(( (r + k) % 3 ))
    got[$i]=$(measure_load "${paths[$i]}" "${expected[$i]}" "$per_round")
  done
  echo "${got[0]} ${got[1]} ${got[2]}" >>"$results"
  unset got
done
awk -v hz="$hz" -v n="$per_round" '
  function median(a, m,   i, j, t) {
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  { for (k = 0; k < 3; k++) { rate[k, NR] = $(3 * k + 1); cpu[k, NR] = $(3 * k + 3) * 1000 / hz / n }
    vsBare[NR] = $7 / $1; vsXml[NR] = $7 / $4
    cpuBare[NR] = ($3 > 0 ? $9 / $3 : 0); cpuXml[NR] = ($6 > 0 ? $9 / $6 : 0)
    printf "  round %d: bare %8.2f   xml floor %8.2f   gateway %8.2f req/s   %3.0f%% of bare, %3.0f%% of xml floor\n", NR, $1, $4, $7, 100 * $7 / $1, 100 * $7 / $4 }
  END {
    split("bare CGI|xml floor|gateway", name, "|")
    for (k = 0; k < 3; k++) {
      for (r = 1; r <= NR; r++) { a[r] = rate[k, r]; c[r] = cpu[k, r] }
      printf "%-10s %9.2f req/s   %6.3f ms CPU/request (medians of the rounds)\n", name[k + 1], median(a, NR), median(c, NR)
    }
    printf "gateway/bare CGI:  throughput %.0f%%, CPU per request %.2fx (medians of the rounds ratios)\n", 100 * median(vsBare, NR), median(cpuBare, NR)
    printf "gateway/xml floor: throughput %.0f%%, CPU per request %.2fx (medians of the rounds ratios)\n", 100 * median(vsXml, NR), median(cpuXml, NR)
  }' "$results"

echo "== one request, run directly: gateway and xml floor in turn"
direct() {
  echo "env -i REQUEST_METHOD=POST CONTENT_TYPE=text/xml CONTENT_LENGTH=$(stat -c %s "$work/body.xml")" \
    "ZTL_VRN_QX_HOST=127.0.0.1 ZTL_VRN_QX_PORT=$qxport SCRIPT_NAME=/gw/soap/ztl-vrn-qx-soapgw '$1' <'$work/body.xml' >'$2'"
}
python3 "$top/bench/soap/answers.py" floor >"$work/expected-floor.txt"
python3 "$top/bench/soap/answers.py" login "$ns" /gw/soap/ztl-vrn-qx-soapgw "$text" >"$work/expected-gateway.txt"
check_direct_gateway() { cmp -s "$work/direct-gateway.txt" "$work/expected-gateway.txt" || { echo "gateway answer differs" >&2; return 1; }; }
check_direct_floor() { cmp -s "$work/direct-floor.txt" "$work/expected-floor.txt" || { echo "floor answer differs" >&2; return 1; }; }
alternate_measured "${BENCH_RUNS:-9}" true "$(direct "$gateway" "$work/direct-gateway.txt")" check_direct_gateway \
  true "$(direct "$xfloor" "$work/direct-floor.txt")" check_direct_floor
printf "gateway    wall %.4f s  cpu %.2f s  peak %.1f MB\n" "$MED_A" "$CPU_A" "$(awk -v k="$PEAK_A" 'BEGIN { print k / 1024 }')"
printf "xml floor  wall %.4f s  cpu %.2f s  peak %.1f MB\n" "$MED_B" "$CPU_B" "$(awk -v k="$PEAK_B" 'BEGIN { print k / 1024 }')"
printf "gateway/xml floor: wall %.2fx, cpu %.2fx (medians of the pairwise ratios)\n" "$RATIO" "$CPU_RATIO"

echo "== hostile request shapes"
VRN_BUILD_DIR=$bdir bash "$top/bench/soap/shapes.sh"
