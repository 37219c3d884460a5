#!/usr/bin/env bash
# Repository-info builder benchmark: load (-rep), extract (-extract) and
# the LDAP list (-attr) of a generated repository ini with 100 and 1,000
# v_rep repositories of 12 settings each, completed from a template of 22
# settings. Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/platform/rb/vrn_cs/vrn-cs
rep=$bdir/repository_info/ztl-vrn-build-repinfo
for p in "$cs" "$rep"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT


gen_ini() {
  awk -v repos="$1" 'BEGIN {
    print "[v_rep_default]"
    for (k = 0; k < 20; k++) printf "setting-%d = default%d\n", k, k
    print "encrypt-password =\nrepositoryname ="
    for (r = 0; r < repos; r++) {
      printf "\n[v_rep_%05d]\nrepositoryname = Repository %d\n", r, r
      for (k = 0; k < 20; k += 2) printf "setting_%d = value%d-%d,second\n", k, r, k
      printf "encrypt_password = pw%d\n", r
    }
  }'
}

declare -A t
printf "%-6s %8s %8s %8s\n" repos load extract attr
for n in 100 1000; do
  dir="$work/site$n"
  mkdir -p "$dir"
  printf '[configserver]\nstore = store.db\ncomponent-id = x\n' > "$dir/connections.ini"
  "$cs" init "$dir/store.db" >/dev/null
  export VRN_CONNECTION_FILE="$dir/connections.ini" VRN_LOG_FILE="$dir/log.txt"
  gen_ini "$n" > "$dir/reps.ini"
  a=$(now); "$rep" -rep="$dir/reps.ini" >/dev/null; b=$(now); t[load$n]=$(elapsed "$a" "$b")
  a=$(now); "$rep" -extract="$dir/out.ini" >/dev/null; b=$(now); t[extract$n]=$(elapsed "$a" "$b")
  a=$(now); "$rep" -attr="$dir/attr.txt" -rep="$dir/reps.ini" >/dev/null; b=$(now); t[attr$n]=$(elapsed "$a" "$b")
  printf "%-6s %8s %8s %8s\n" "$n" "${t[load$n]}" "${t[extract$n]}" "${t[attr$n]}"
done
echo "growth 100 -> 1,000 repositories (10x the values):"
for m in load extract attr; do
  printf "  %-8s %s\n" "$m" "$(ratio "${t[${m}1000]}" "${t[${m}100]}")"
done
