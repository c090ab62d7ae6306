#!/usr/bin/env bash
# Plants the upward dependencies the layer check must catch, one at a time, in a scratch copy
# of the sources, and shows that each fails the configuration or the build with the check's
# (or the linker's) message, after the untouched copy has built the same targets.
#
#   planted_breaks.sh SOURCE_DIR SCRATCH_DIR CMAKE
set -uo pipefail
top=$1 scratch=$2 cmake=$3
src=$scratch/src bin=$scratch/build
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))

rm -rf "$scratch"
mkdir -p "$src"
tar -C "$top" --exclude=./.git --exclude='./build*' --exclude=./.cache -cf - . | tar -C "$src" -xf -

configure() { "$cmake" -S "$src" -B "$bin" -DPLOTIX_TESTS=ON -DPLOTIX_BENCH=OFF >"$scratch/log" 2>&1; }
build() { "$cmake" --build "$bin" -j"$jobs" --target "$@" >"$scratch/log" 2>&1; }

# The targets the breaks are tried on: low libraries, a low test and the test binary of the
# lowest library.
targets=(layers_plotix_text layers_plotix_errors layers_plotix_memory_xms layers_memory_test text_test)
if ! configure || ! build "${targets[@]}"; then
  echo "the untouched copy does not build:"; tail -40 "$scratch/log"; exit 1
fi

failed=0
# plant NAME FILE STEP EXPECTED: FILE gets the text on standard input appended (a new file is
# made), STEP (configure, or build TARGET) must fail with EXPECTED in its output; then FILE
# is put back.
plant() {
  local name=$1 file=$src/$2 step=$3 expected=$4
  local saved=
  [[ -e $file ]] && saved=$(mktemp) && cp -p "$file" "$saved"
  cat >>"$file"
  local ok=1
  if [[ $step == configure ]]; then configure && ok=0; else build "${step#build }" && ok=0; fi
  if ((ok == 0)); then
    echo "FAIL $name: the build went through"; failed=1
  elif ! grep -qF -- "$expected" "$scratch/log"; then
    echo "FAIL $name: failed, but not with \"$expected\":"; tail -30 "$scratch/log"; failed=1
  else
    echo "ok   $name"
  fi
  if [[ -n $saved ]]; then cp -p "$saved" "$file"; touch "$file"; rm -f "$saved"; else rm -f "$file"; fi
  [[ $step == configure ]] && { configure || { echo "the copy does not configure again"; exit 1; }; }
}

plant "a quoted upward include" src/text/TextOps.cpp "build layers_plotix_text" \
  "src/text/TextOps.cpp (plotix_text) uses src/app/Chart.h (plotix_app), a layer above" <<<'#include "app/Chart.h"'
plant "an upward include in a header" src/text/TextOps.h "build layers_plotix_text" \
  "uses src/app/Chart.h (plotix_app), a layer above" <<<'#include "app/Chart.h"'
plant "another library's private header" src/errors/Errors.cpp "build layers_plotix_errors" \
  "uses src/platform/graph/private/GraphState.h, private to plotix_graph" <<<'#include "platform/graph/private/GraphState.h"'
plant "an upward link" src/text/CMakeLists.txt configure \
  "plotix_text links plotix_util, which is not in a layer below its own" <<<'target_link_libraries(plotix_text PUBLIC plotix_util)'
plant "a call upward without an include" src/text/TextOps.cpp "build text_test" "undefined reference" <<'CODE'
namespace app { void PlantedUpwardCall(); }
namespace text { void TrimLeftPlanted() { app::PlantedUpwardCall(); } }
CODE
plant "a relative path upward" src/text/TextOps.cpp "build layers_plotix_text" \
  "src/text/TextOps.cpp (plotix_text) uses src/app/Chart.h (plotix_app)" <<<'#include "../app/Chart.h"'
plant "an include in angle brackets" src/text/TextOps.cpp "build layers_plotix_text" \
  "src/text/TextOps.cpp (plotix_text) uses src/app/Chart.h (plotix_app)" <<<'#include <app/Chart.h>'
plant "a path through a lower folder" src/text/TextOps.cpp "build layers_plotix_text" \
  "src/text/TextOps.cpp (plotix_text) uses src/app/Chart.h (plotix_app)" <<<'#include "gfx/../app/Chart.h"'
printf '#pragma once\ninline int PlantedHeaderOnly() { return 1; }\n' >"$src/src/memory/PlantedHeaderOnly.h"
plant "a header-only file in a folder of two layers" src/memory/Xms.cpp "build layers_plotix_memory_xms" \
  "uses src/memory/PlantedHeaderOnly.h (plotix_memory), a layer above" <<CODE
#include "memory/PlantedHeaderOnly.h"
CODE
rm -f "$src/src/memory/PlantedHeaderOnly.h"
plant "a link through \$<BUILD_INTERFACE:...>" src/text/CMakeLists.txt configure \
  "plotix_text links plotix_app, which is not in a layer below its own" \
  <<<'target_link_libraries(plotix_text PUBLIC $<BUILD_INTERFACE:plotix_app>)'
plant "a link through plotix_all" src/text/CMakeLists.txt configure \
  "plotix_text links plotix_app, which is not in a layer below its own" <<<'target_link_libraries(plotix_text PRIVATE plotix_all)'
plant "a test support library linking the application" tests/support/CMakeLists.txt configure \
  "memory_test (a test of plotix_memory) links plotix_app through plotix_test_machine, a layer above" \
  <<<'target_link_libraries(plotix_test_machine PUBLIC plotix_app)'
plant "a unit test including a layer above its own" tests/memory/XmsTest.cpp "build layers_memory_test" \
  "tests/memory/XmsTest.cpp (memory_test) uses src/app/Chart.h (plotix_app), a library it does not link" \
  <<<'#include "app/Chart.h"'
plant "a unit test including another test folder's helper" tests/memory/XmsTest.cpp "build layers_memory_test" \
  "tests/memory/XmsTest.cpp (memory_test) uses tests/graph/GoldenImage.h, a file of another test folder" \
  <<<'#include "../graph/GoldenImage.h"'
exit $failed
