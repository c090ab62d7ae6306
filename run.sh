#!/usr/bin/env bash
# Builds plotix into build/ and runs it with the given switches (none: the program in its
# window; "--batch ..." the batch mode).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/setup.sh" build -DPLOTIX_TESTS=OFF -DPLOTIX_BENCH=OFF -DPLOTIX_WERROR=OFF >&2
exec "$top/build/plotix" "$@"
