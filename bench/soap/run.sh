#!/usr/bin/env bash
# Requests per second through lighttpd + gateway + stand-in Quillex server,
# beside lighttpd + the floor CGI program, at 8 concurrent clients on
# 127.0.0.1; and the CPU time per request of each CGI program (the user and
# system time lighttpd's finished children used, divided by the requests).
# BENCH_REQUESTS (default 3000) requests per run. Prints figures only.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${VRN_BUILD_DIR:-$top/_build-bench}
gateway=$bdir/soap_gateway/ztl-vrn-qx-soapgw
standin=$bdir/soap_gateway/qx_standin
floor=$bdir/bench/soap/soap_floor_cgi
requests=${BENCH_REQUESTS:-3000}
concurrency=8
for f in "$gateway" "$standin" "$floor"; do
  [ -x "$f" ] || { echo "missing $f (build with -DVRN_BENCH=ON)"; exit 1; }
done
command -v ab >/dev/null || { echo "ab (apache2-utils) is not installed"; exit 1; }
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$standin" --mode normal --port-file "$work/qx.port" --max-seconds 600 >/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/qx.port" ] && break; sleep 0.05; done
qxport=$(cat "$work/qx.port")

mkdir -p "$work/docroot/gw/soap" "$work/docroot/floor/soap"
cp "$gateway" "$work/docroot/gw/soap/ztl-vrn-qx-soapgw"
cp "$floor" "$work/docroot/floor/soap/soap_floor_cgi"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/lighttpd.conf" <<CONF
server.modules = ("mod_setenv", "mod_cgi")
server.document-root = "$work/docroot"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$work/error.log"
server.max-connections = 256
cgi.assign = ("/ztl-vrn-qx-soapgw" => "", "/soap_floor_cgi" => "")
setenv.add-environment = ("ZTL_VRN_QX_HOST" => "127.0.0.1", "ZTL_VRN_QX_PORT" => "$qxport")
CONF
"$lighttpd" -D -f "$work/lighttpd.conf" &
lpid=$!
pids+=($lpid)
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
  sleep 0.05
done

ns="http://quillex.veron.example/soap/3.5.00"
printf "<?xml version='1.0' encoding='UTF-8'?><s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body><q:params_login xmlns:q='%s'><q:user>ann smith</q:user><q:lang>en</q:lang></q:params_login></s:Body></s:Envelope>" "$ns" > "$work/body.xml"

# Children's CPU time of lighttpd in clock ticks (utime+stime of waited-for children).
child_ticks() { awk '{print $16 + $17}' "/proc/$lpid/stat"; }
hz=$(getconf CLK_TCK)

run() {
  local name=$1 url=$2
  ab -q -n 200 -c $concurrency -p "$work/body.xml" -T 'text/xml; charset=utf-8' "$url" >/dev/null 2>&1 || true
  local before after out rps failed
  before=$(child_ticks)
  out=$(ab -q -s 30 -n "$requests" -c $concurrency -p "$work/body.xml" -T 'text/xml; charset=utf-8' "$url" 2>&1)
  after=$(child_ticks)
  rps=$(awk '/Requests per second/ {print $4}' <<<"$out")
  failed=$(awk '/Failed requests/ {print $3}' <<<"$out")
  cpu=$(awk -v d=$((after - before)) -v hz="$hz" -v n="$requests" 'BEGIN {printf "%.3f", d * 1000 / hz / n}')
  printf '%-8s %10s req/s   %s ms CPU/request   failed %s\n' "$name" "$rps" "$cpu" "$failed"
  eval "${name}_rps=$rps"
}

echo "lighttpd + CGI on 127.0.0.1, $requests POSTs, $concurrency concurrent clients, $(nproc) cores"
run floor "http://127.0.0.1:$port/floor/soap/soap_floor_cgi"
run gateway "http://127.0.0.1:$port/gw/soap/ztl-vrn-qx-soapgw"
awk -v g="$gateway_rps" -v f="$floor_rps" 'BEGIN {printf "gateway/floor throughput: %.0f%% (goal: at least 70%%)\n", 100 * g / f}'
