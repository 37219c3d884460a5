#!/usr/bin/env bash
# Builds every fuzzer with clang, AddressSanitizer and UBSan (the libraries
# instrumented for coverage too), and runs each for a bounded time
# (FUZZ_SECONDS, default 60). FUZZ_JOBS bounds the build's parallel jobs
# (default: the number of processors, at most 8). Exits non-zero when a
# fuzzer finds a crash. Names given as arguments run only those targets.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bdir=${VRN_FUZZ_BUILD_DIR:-$top/_build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8
CC=clang CXX=clang++ cmake -S "$top" -B "$bdir" -DVRN_FUZZ=ON -DVRN_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$bdir" -j"$jobs" --target "$@"
else
  cmake --build "$bdir" -j"$jobs" --target vrn_fuzzers
fi
secs=${FUZZ_SECONDS:-60}
status=0
for f in $(find "$bdir/fuzz" -maxdepth 3 -type f -name '*_fuzz' -perm -u+x | sort); do
  name=$(basename "$f")
  [ $# -gt 0 ] && [[ ! " $* " =~ " $name " ]] && continue
  corpus="$bdir/corpus/$name"; mkdir -p "$corpus"
  seeds="$top/fuzz/seeds/$name"
  echo "== $name (${secs}s)"
  mkdir -p "$bdir/artifacts"
  if ! "$f" -artifact_prefix="$bdir/artifacts/$name-" -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -n 12; then
    status=1
  fi
done
exit $status
