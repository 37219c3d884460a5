#!/usr/bin/env bash
# Build tool benchmark: the round trip on a generated configuration of
# 1,000 and 10,000 items (two attributes each, every item with its schema):
# create from a template, extract, build the extracted ini in a fresh store,
# extract again, update from the extracted ini with -noauto; beside vrn-cs
# loading and dumping the same rows. Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/platform/rb/vrn_cs/vrn-cs
build=$bdir/build_tool/ztl-vrn-build
for p in "$cs" "$build"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT


gen_template() {
  awk -v n="$1" 'BEGIN {
    print "[root]\nschema_type = bench\nname = big\nproperties = class-id\nclass-id = bench\nnew = items\n"
    printf "[items]\nitemtype = __dir__\nnew = "
    for (i = 1; i <= n; i++) printf "%sitem%06d", (i > 1 ? "," : ""), i
    print "\n"
    for (i = 1; i <= n; i++) printf "[items/item%06d]\nitemtype = __item__\n__attributes__ = host,port\nhost = host-%d\nport = %d\n\n", i, i, 1000 + i
  }'
}

gen_schema() {
  awk -v n="$1" 'BEGIN {
    print "[configuration-schemas/bench/bench]\n%kind = directory-schema\n"
    print "[configuration-schemas/bench/bench/items]\n%kind = directory-schema\n"
    for (i = 1; i <= n; i++) {
      p = sprintf("configuration-schemas/bench/bench/items/item%06d", i)
      printf "[%s]\n%%kind = item-schema\n\n", p
      printf "[%s/host]\n%%kind = attribute-schema\nattribute-type = free\nupdate-during-migration:d = 1\n\n", p
      printf "[%s/port]\n%%kind = attribute-schema\nattribute-type = free\nupdate-during-migration:d = 1\n\n", p
    }
  }'
}

# The configuration's own rows in the store tool's format.
gen_rows() {
  awk -v n="$1" 'BEGIN {
    print "[configurations/bench/big]\n%kind = folder\nclass-id = bench\n"
    print "[configurations/bench/big/items]\n%kind = folder\n"
    for (i = 1; i <= n; i++) printf "[configurations/bench/big/items/item%06d]\n%%kind = item\n@host = host-%d\n@port = %d\n\n", i, i, 1000 + i
  }'
}

site() {
  local dir=$1 n=$2
  mkdir -p "$dir"
  cp "$top/examples/installation/connections.ini" "$top/examples/installation/seed.cs" "$dir/"
  mkdir -p "$dir/approot"
  "$cs" init "$dir/store.db" >/dev/null
  "$cs" load "$dir/store.db" "$dir/seed.cs" "$work/schema$n.cs" >/dev/null
}

run() { # site, then the build tool's arguments
  local dir=$1; shift
  VRN_CONNECTION_FILE="$dir/connections.ini" VRN_LOG_FILE="$dir/build.log" "$build" "$@" >/dev/null
}

declare -A t
# trip/cs: the round trip (create, extract, rebuild, extract again) beside
# vrn-cs load + dump; tot/cs: the same with the update.
printf "%-6s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n" items create extract rebuild extract2 update total cs-load cs-dump "trip/cs" "tot/cs"
for n in 1000 10000; do
  gen_template "$n" > "$work/big$n.ini"
  gen_schema "$n" > "$work/schema$n.cs"
  gen_rows "$n" > "$work/rows$n.cs"
  a="$work/a$n"; b="$work/b$n"
  site "$a" "$n"; site "$b" "$n"
  mkdir -p "$a/out" "$b/out"

  s=$(now); run "$a" -config="$work/big$n.ini"; e=$(now); t[create$n]=$(elapsed "$s" "$e")
  s=$(now); run "$a" -extract="$a/out" -ver=3502 SchemaType=bench InstallName=big; e=$(now); t[extract$n]=$(elapsed "$s" "$e")
  s=$(now); run "$b" -config="$a/out/bench_big.ini"; e=$(now); t[rebuild$n]=$(elapsed "$s" "$e")
  s=$(now); run "$b" -extract="$b/out" -ver=3502 SchemaType=bench InstallName=big; e=$(now); t[extract2$n]=$(elapsed "$s" "$e")
  cmp -s "$a/out/bench_big.ini" "$b/out/bench_big.ini" || echo "the two extractions differ ($n items)"
  s=$(now); run "$a" -update="$a/out/bench_big.ini" -noauto SchemaType=bench InstallName=big; e=$(now); t[update$n]=$(elapsed "$s" "$e")
  t[total$n]=$(awk -v a="${t[create$n]}" -v b="${t[extract$n]}" -v c="${t[rebuild$n]}" -v d="${t[extract2$n]}" -v f="${t[update$n]}" 'BEGIN { printf "%.3f", a + b + c + d + f }')

  "$cs" init "$work/base$n.db" >/dev/null
  s=$(now); "$cs" load "$work/base$n.db" "$work/rows$n.cs" >/dev/null; e=$(now); t[load$n]=$(elapsed "$s" "$e")
  s=$(now); "$cs" dump "$work/base$n.db" /ZTL_Software/vrnkel/Config/configurations >/dev/null; e=$(now); t[dump$n]=$(elapsed "$s" "$e")
  cs_total=$(awk -v a="${t[load$n]}" -v b="${t[dump$n]}" 'BEGIN { printf "%.3f", a + b }')

  trip=$(awk -v a="${t[create$n]}" -v b="${t[extract$n]}" -v c="${t[rebuild$n]}" -v d="${t[extract2$n]}" 'BEGIN { printf "%.3f", a + b + c + d }')
  printf "%-6s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n" "$n" "${t[create$n]}" "${t[extract$n]}" "${t[rebuild$n]}" \
    "${t[extract2$n]}" "${t[update$n]}" "${t[total$n]}" "${t[load$n]}" "${t[dump$n]}" "$(ratio "$trip" "$cs_total")" \
    "$(ratio "${t[total$n]}" "$cs_total")"
done
echo "growth 1,000 -> 10,000 items (10x the rows):"
for m in create extract rebuild extract2 update total load dump; do
  printf "  %-8s %s\n" "$m" "$(ratio "${t[${m}10000]}" "${t[${m}1000]}")"
done
