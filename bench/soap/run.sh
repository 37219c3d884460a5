#!/usr/bin/env bash
# Requests per second through lighttpd + gateway + stand-in Quillex server,
# beside lighttpd + each of two floor programs linked the same way: the
# bare CGI (reads the body, writes a fixed answer) and the XML floor (reads
# the body, starts the XML library, parses the request, and does the same
# exchange with the same stand-in server as the gateway, sending the same
# frame and writing the reply in an envelope: the least any gateway on
# this parser and server can cost). 8 concurrent clients on 127.0.0.1;
# every response is compared in full by the load client (status, length,
# the whole body as the answer formats give it, bench/soap/answers.py),
# and the CPU time per request of each CGI program is the user and system
# time lighttpd's finished children used, divided by the requests.
# The gateway runs in turn with each floor (bench/lib.sh alternate): after
# a warm-up pair, BENCH_ROUNDS (default 15) pairs of runs of
# BENCH_REQUESTS / BENCH_ROUNDS requests each (BENCH_REQUESTS default
# 3000): short runs, so that a change in the machine's load weighs on both
# sides of a pair alike. Each figure is the median of the runs, each ratio
# the median of the pairwise ratios. Then one request run directly,
# gateway and XML floor in turn (wall and CPU time, peak memory, every
# answer compared in full), and the hostile request shapes (shapes.sh).
# Prints figures only.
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

# The request text the gateway makes of the request below; the XML floor
# is given it whole.
text="RequestType=login&doclang=xml&user=ann+smith&lang=en&&elemtemplate=empty.txt&doclang=xml&"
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
setenv.add-environment = ("ZTL_VRN_QX_HOST" => "127.0.0.1", "ZTL_VRN_QX_PORT" => "$qxport", "VRN_FLOOR_REQUEST_TEXT" => "$text")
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
python3 "$top/bench/soap/answers.py" --body floor >"$work/expected-floor.xml"
python3 "$top/bench/soap/answers.py" --body exchange "$text" /xfloor/soap/soap_xerces_floor_cgi >"$work/expected-xfloor.xml"
python3 "$top/bench/soap/answers.py" --body login "$ns" /gw/soap/ztl-vrn-qx-soapgw "$text" >"$work/expected-gateway.xml"

# Children's CPU time of lighttpd in clock ticks (utime+stime of waited-for
# children), read without starting a process.
child_ticks() {
  local stat
  read -r -a stat <"/proc/$lpid/stat"
  echo $((stat[15] + stat[16]))
}
hz=$(getconf CLK_TCK)

pairs=${BENCH_ROUNDS:-15}
[ "$pairs" -lt 5 ] && pairs=5
per_run=$(( (requests + pairs - 1) / pairs ))

# One run of the load client on a path: its output ("<req/s> <failed>") in
# $work/load-<name>.out, and the CGI programs' clock ticks it took appended
# to $work/ticks-<name>.
load_run() {
  local name=$1 path=$2 expected=$3 before after
  before=$(child_ticks)
  "$load" "$port" "$path" "$work/body.xml" "$expected" "$per_run" $concurrency >"$work/load-$name.out"
  after=$(child_ticks)
  echo $((after - before)) >>"$work/ticks-$name"
}
load_bare() { load_run bare /floor/soap/soap_floor_cgi "$work/expected-floor.xml"; }
load_xml() { load_run xml /xfloor/soap/soap_xerces_floor_cgi "$work/expected-xfloor.xml"; }
load_gateway() { load_run gateway /gw/soap/ztl-vrn-qx-soapgw "$work/expected-gateway.xml"; }
# Every response of the run was the expected one in full.
all_expected() {
  local rate failed
  read -r rate failed <"$work/load-$1.out"
  [ "$failed" = 0 ] || { echo "$1: $failed responses differ from the expected one" >&2; exit 1; }
}
check_bare() { all_expected bare; }
check_xml() { all_expected xml; }
check_gateway() { all_expected gateway; }

# Median CPU milliseconds per request of the runs recorded for name.
cpu_per_request() {
  awk -v hz="$hz" -v n="$per_run" '{ print $1 * 1000 / hz / n }' "$work/ticks-$1" | median
}
# Requests per second at the median wall time of a run.
rate() { awk -v n="$per_run" -v t="$1" 'BEGIN { printf "%.1f", (t > 0 ? n / t : 0) }'; }
# Throughput ratio, in percent, from a median pairwise ratio of wall times.
percent() { awk -v r="$1" 'BEGIN { printf "%.0f%%", (r > 0 ? 100 / r : 0) }'; }

linked=$(file -b "$gateway" | grep -o 'statically linked\|dynamically linked' || echo "linked")
echo "lighttpd + CGI on 127.0.0.1, $pairs pairs of runs of $per_run POSTs after a warm-up pair, $concurrency concurrent clients, $(nproc) cores; gateway $linked"
printf "%-22s %10s %10s %8s %12s %12s\n" "" "gw req/s" "req/s" "gw/floor" "gw CPU ms/rq" "CPU ms/rq"
for floor_name in xml bare; do
  rm -f "$work/ticks-gateway" "$work/ticks-$floor_name"
  alternate "$pairs" true load_gateway true "load_$floor_name" check_gateway "check_$floor_name"
  # The warm-up pair's ticks are not figures.
  sed -i 1d "$work/ticks-gateway" "$work/ticks-$floor_name"
  label=$([ "$floor_name" = xml ] && echo "beside the xml floor" || echo "beside the bare CGI")
  printf "%-22s %10s %10s %8s %12.3f %12.3f\n" "$label" "$(rate "$MED_A")" "$(rate "$MED_B")" "$(percent "$RATIO")" \
    "$(cpu_per_request gateway)" "$(cpu_per_request "$floor_name")"
done
echo "(gw/floor: the gateway's throughput against the floor's, the median of the pairwise ratios)"

echo "== one request, run directly: gateway and xml floor in turn"
length=$(stat -c %s "$work/body.xml")
direct() {
  peak env -i REQUEST_METHOD=POST CONTENT_TYPE=text/xml CONTENT_LENGTH="$length" \
    ZTL_VRN_QX_HOST=127.0.0.1 ZTL_VRN_QX_PORT="$qxport" SCRIPT_NAME=/gw/soap/ztl-vrn-qx-soapgw \
    VRN_FLOOR_REQUEST_TEXT="$text" "$1" \
    <"$work/body.xml" >"$2"
}
direct_gateway() { direct "$gateway" "$work/direct-gateway.txt"; }
direct_floor() { direct "$xfloor" "$work/direct-floor.txt"; }
python3 "$top/bench/soap/answers.py" exchange "$text" /gw/soap/ztl-vrn-qx-soapgw >"$work/expected-floor.txt"
python3 "$top/bench/soap/answers.py" login "$ns" /gw/soap/ztl-vrn-qx-soapgw "$text" >"$work/expected-gateway.txt"
check_direct_gateway() { same "gateway answer" "$work/expected-gateway.txt" "$work/direct-gateway.txt"; }
check_direct_floor() { same "xml floor answer" "$work/expected-floor.txt" "$work/direct-floor.txt"; }
alternate "${BENCH_RUNS:-9}" true direct_gateway true direct_floor check_direct_gateway check_direct_floor
printf "gateway    wall %.4f s  cpu %.3f s  peak %s\n" "$MED_A" "$CPU_A" "$(mib "$MEM_A")"
printf "xml floor  wall %.4f s  cpu %.3f s  peak %s\n" "$MED_B" "$CPU_B" "$(mib "$MEM_B")"
printf "gateway/xml floor: wall %.2fx, cpu %.2fx (medians of the pairwise ratios)\n" "$RATIO" "$CPU_RATIO"

echo "== hostile request shapes"
VRN_BUILD_DIR=$bdir bash "$top/bench/soap/shapes.sh"
