#!/usr/bin/env bash
# Requests per second through lighttpd + gateway + stand-in Quillex server,
# beside lighttpd + each of two floor programs linked the same way: the
# bare CGI (reads the body, writes a fixed answer) and the XML floor (the
# same after starting the XML library and parsing the request: the least
# any gateway on this parser can cost). 8 concurrent clients on 127.0.0.1;
# every response is checked (status, length, expected text) by the load
# client, and the CPU time per request of each CGI program is the user and
# system time lighttpd's finished children used, divided by the requests.
# BENCH_REQUESTS (default 3000) requests per program, sent in BENCH_ROUNDS
# (default 6) rounds in which the programs take turns in a rotating order,
# so a change in the machine's load weighs on all alike; each ratio is the
# median of the rounds' ratios. Then the hostile request shapes
# (shapes.sh). Prints figures only.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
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

ns="http://quillex.veron.example/soap/3.5.00"
printf "<?xml version='1.0' encoding='UTF-8'?><s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body><q:params_login xmlns:q='%s'><q:user>ann smith</q:user><q:lang>en</q:lang></q:params_login></s:Body></s:Envelope>" "$ns" > "$work/body.xml"

# Children's CPU time of lighttpd in clock ticks (utime+stime of waited-for children).
child_ticks() { awk '{print $16 + $17}' "/proc/$lpid/stat"; }
hz=$(getconf CLK_TCK)

rounds=${BENCH_ROUNDS:-6}
per_round=$(( (requests + rounds - 1) / rounds ))

# One run of the load client: prints "<req/s> <failed> <child ticks used>".
measure() {
  local path=$1 expect=$2 before after out
  before=$(child_ticks)
  out=$("$load" "$port" "$path" "$work/body.xml" "$expect" "$per_round" $concurrency)
  after=$(child_ticks)
  echo "$out $((after - before))"
}

paths=(/floor/soap/soap_floor_cgi /xfloor/soap/soap_xerces_floor_cgi /gw/soap/ztl-vrn-qx-soapgw)
expects=("<ok/>" "<ok/>" "<requesttype>login</requesttype>")
for i in 0 1 2; do "$load" "$port" "${paths[$i]}" "$work/body.xml" "${expects[$i]}" 200 $concurrency >/dev/null; done

linked=$(file -b "$gateway" | grep -o 'statically linked\|dynamically linked' || echo "linked")
echo "lighttpd + CGI on 127.0.0.1, $((per_round * rounds)) POSTs per program in $rounds rotating rounds, $concurrency concurrent clients, $(nproc) cores; gateway $linked"
results=$work/rounds.txt
: >"$results"
for ((r = 0; r < rounds; r++)); do
  # Rotate which program goes first, so none always follows another.
  declare -A got=()
  for k in 0 1 2; do
    i=$(( (r + k) % 3 ))
    got[$i]=$(measure "${paths[$i]}" "${expects[$i]}")
  done
  echo "${got[0]} ${got[1]} ${got[2]}" >>"$results"
  unset got
done
awk -v hz="$hz" -v n="$per_round" '
  function median(a, m,   i, j, t) {
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  { for (k = 0; k < 3; k++) { rate[k] += $(3 * k + 1); fail[k] += $(3 * k + 2); ticks[k] += $(3 * k + 3) }
    vsBare[NR] = $7 / $1; vsXml[NR] = $7 / $4
    printf "  round %d: bare %8.2f   xml floor %8.2f   gateway %8.2f req/s   %3.0f%% of bare, %3.0f%% of xml floor\n", NR, $1, $4, $7, 100 * $7 / $1, 100 * $7 / $4 }
  END {
    split("bare CGI|xml floor|gateway", name, "|")
    for (k = 0; k < 3; k++)
      printf "%-10s %9.2f req/s   %6.3f ms CPU/request   failed %d\n", name[k + 1], rate[k] / NR, ticks[k] * 1000 / hz / (n * NR), fail[k]
    printf "gateway/bare CGI throughput:  %.0f%% (median of the rounds; goal: at least 70%%)\n", 100 * median(vsBare, NR)
    printf "gateway/xml floor throughput: %.0f%% (median of the rounds; goal: at least 90%%)\n", 100 * median(vsXml, NR)
  }' "$results"

echo "== hostile request shapes"
VRN_BUILD_DIR=$bdir bash "$top/bench/soap/shapes.sh"
