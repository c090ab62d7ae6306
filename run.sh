#!/usr/bin/env bash
# Builds plotix into build/ and runs it with the given switches.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/setup.sh" build -DPLOTIX_TESTS=OFF -DPLOTIX_BENCH=OFF >&2
if [[ $# -eq 0 ]]; then
  exec "$top/build/plotix" --batch --demo
fi
exec "$top/build/plotix" "$@"
