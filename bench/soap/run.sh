#!/usr/bin/env bash
# Requests per second through lighttpd + gateway + stand-in Quillex server,
# beside lighttpd + the floor CGI program, at 8 concurrent clients on
# 127.0.0.1; and the CPU time per request of each CGI program (the user and
# system time lighttpd's finished children used, divided by the requests).
# BENCH_REQUESTS (default 3000) requests per program, sent in BENCH_ROUNDS
# (default 6) rounds that alternate between the two programs, so a change
# in the machine's load during the run weighs on both alike; the ratio is
# the median of the rounds' ratios. Prints figures only.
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

rounds=${BENCH_ROUNDS:-6}
per_round=$(( (requests + rounds - 1) / rounds ))

# One ab run: prints "<req/s> <failed> <child ticks used>".
measure() {
  local url=$1 before after out
  before=$(child_ticks)
  out=$(ab -q -s 30 -n "$per_round" -c $concurrency -p "$work/body.xml" -T 'text/xml; charset=utf-8' "$url" 2>&1)
  after=$(child_ticks)
  awk -v d=$((after - before)) '/Requests per second/ {r=$4} /Failed requests/ {f=$3} END {print r, f, d}' <<<"$out"
}

floor_url="http://127.0.0.1:$port/floor/soap/soap_floor_cgi"
gateway_url="http://127.0.0.1:$port/gw/soap/ztl-vrn-qx-soapgw"
for url in "$floor_url" "$gateway_url"; do
  ab -q -n 200 -c $concurrency -p "$work/body.xml" -T 'text/xml; charset=utf-8' "$url" >/dev/null 2>&1 || true
done

echo "lighttpd + CGI on 127.0.0.1, $((per_round * rounds)) POSTs per program in $rounds alternating rounds, $concurrency concurrent clients, $(nproc) cores"
results=$work/rounds.txt
: >"$results"
for ((r = 0; r < rounds; r++)); do
  # Alternate which program goes first, so neither always follows the other.
  if ((r % 2 == 0)); then
    f=$(measure "$floor_url"); g=$(measure "$gateway_url")
  else
    g=$(measure "$gateway_url"); f=$(measure "$floor_url")
  fi
  echo "$f $g" >>"$results"
done
awk -v hz="$hz" -v n="$per_round" '
  { fr += $1; ff += $2; ft += $3; gr += $4; gf += $5; gt += $6; ratio[NR] = $4 / $1
    printf "  round %d: floor %8.2f req/s   gateway %8.2f req/s   %3.0f%%\n", NR, $1, $4, 100 * $4 / $1 }
  END {
    for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++) if (ratio[j] < ratio[i]) { t = ratio[i]; ratio[i] = ratio[j]; ratio[j] = t }
    median = NR % 2 ? ratio[(NR + 1) / 2] : (ratio[NR / 2] + ratio[NR / 2 + 1]) / 2
    printf "%-8s %10.2f req/s   %s ms CPU/request   failed %d\n", "floor", fr / NR, sprintf("%.3f", ft * 1000 / hz / (n * NR)), ff
    printf "%-8s %10.2f req/s   %s ms CPU/request   failed %d\n", "gateway", gr / NR, sprintf("%.3f", gt * 1000 / hz / (n * NR)), gf
    printf "gateway/floor throughput: %.0f%% (median of the rounds; goal: at least 70%%)\n", 100 * median
  }' "$results"
