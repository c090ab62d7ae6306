#!/usr/bin/env bash
# Builds every libFuzzer target (clang, AddressSanitizer + UndefinedBehaviorSanitizer) into
# BUILD_DIR and runs them all at once, each for SECONDS on a copy of its corpus in the tree
# (what a run finds new stays out of the tree). Fails when a target does not build or reports
# a finding; prints each target's executions and findings.
# Usage: tools/fuzz/run.sh [BUILD_DIR [SECONDS]]     (default build-fuzz, 20)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-fuzz}
seconds=${2:-20}
targets=(fuzz_help fuzz_ini fuzz_recording fuzz_font fuzz_script fuzz_network)
CC=clang CXX=clang++ cmake -S "$top" -B "$top/$build" -DPLOTIX_FUZZ=ON -DPLOTIX_TESTS=OFF -DPLOTIX_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/$build" -j"$(nproc)" --target "${targets[@]}"
work=$(mktemp -d "${TMPDIR:-/tmp}/plotix-fuzzrun.XXXXXX")
trap 'rm -rf "$work"' EXIT
declare -A pid
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  mkdir -p "$work/$name/corpus" "$work/$name/found"
  cp "$top/tools/fuzz/corpus/$name/"* "$work/$name/corpus/"
  extra=()
  [[ -f $top/tools/fuzz/$name.dict ]] && extra+=("-dict=$top/tools/fuzz/$name.dict")
  (cd "$work/$name/found" &&
     exec "$top/$build/tools/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 "${extra[@]}" "$work/$name/corpus") >"$work/$name/log" 2>&1 &
  pid[$t]=$!
done
failed=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  status=0
  wait "${pid[$t]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/log" | tail -1)
  findings=$(find "$work/$name/found" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  echo "$t: ${runs:-0} executions, $findings findings, exit $status"
  if ((status != 0 || findings != 0)); then
    failed=1
    tail -40 "$work/$name/log"
    for f in "$work/$name/found"/*; do [[ -f $f ]] && echo "input: $(base64 -w0 "$f")"; done
  fi
done
exit $failed
