#!/usr/bin/env bash
# Builds plotix twice (normal, and with AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
# The options are given, not taken from the cache: ./run.sh configures build/ without tests.
# Warnings are errors here (CI), not in ./run.sh.
"$top/tools/setup.sh" build -DPLOTIX_TESTS=ON -DPLOTIX_BENCH=ON -DPLOTIX_WERROR=ON
# A build without tests must fail here, not pass with nothing run.
(cd "$top/build" && ctest --no-tests=error --output-on-failure -j"$jobs" --timeout 300)
# The fuzz targets (clang, ASan/UBSan, 20 s each, all at once) run beside the sanitizer build.
"$top/tools/fuzz/run.sh" build-fuzz 20 >"$top/build/fuzz.log" 2>&1 &
fuzz=$!
trap 'wait' EXIT  # a failing step below still lets the fuzzers end first
"$top/tools/setup.sh" build-asan -DPLOTIX_SANITIZE=ON -DPLOTIX_TESTS=ON -DPLOTIX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DPLOTIX_WERROR=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$top/tools/lsan.supp
(cd "$top/build-asan" && ctest --no-tests=error --output-on-failure -j"$jobs" --timeout 600 -L unit)
fuzz_status=0
wait "$fuzz" || fuzz_status=$?
grep -E '^fuzz_' "$top/build/fuzz.log" || true
if ((fuzz_status != 0)); then
  cat "$top/build/fuzz.log"
  echo "fuzzing failed" >&2
  exit 1
fi
