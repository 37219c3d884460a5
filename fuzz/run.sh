#!/usr/bin/env bash
# Builds every fuzzer with clang, AddressSanitizer and UBSan, and runs each
# for a bounded time (FUZZ_SECONDS, default 60). Exits non-zero when a
# fuzzer finds a crash.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bdir=${VRN_FUZZ_BUILD_DIR:-$top/_build-fuzz}
CC=clang CXX=clang++ VRN_BUILD_DIR=$bdir bash "$top/scripts/build.sh" \
  -DVRN_FUZZ=ON -DVRN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
secs=${FUZZ_SECONDS:-60}
status=0
for f in $(find "$bdir/fuzz" -maxdepth 3 -type f -name '*_fuzz' -perm -u+x | sort); do
  name=$(basename "$f")
  [ $# -gt 0 ] && [[ ! " $* " =~ " $name " ]] && continue
  corpus="$bdir/corpus/$name"; mkdir -p "$corpus"
  seeds="$top/fuzz/seeds/$name"
  echo "== $name (${secs}s)"
  if ! "$f" -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -n 12; then
    status=1
  fi
done
exit $status
