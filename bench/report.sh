#!/usr/bin/env bash
# Writes bench/README.md from a run, so that its figures are what the programs print now:
# every bench program RUNS times (the "ratio" and "figure" lines each prints at its end), and
# the exact instruction counts of whole runs of the program under callgrind (the same from run
# to run), put into the prose of bench/README.in.md.
#
# Usage: bench/report.sh BUILD_DIR [RUNS=3] [MIN_TIME=0.2]
#   BUILD_DIR: a tree configured with -DPLOTIX_BENCH=ON and built (./tools/setup.sh build
#   -DPLOTIX_TESTS=ON -DPLOTIX_BENCH=ON makes build/). Needs valgrind.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: bench/report.sh BUILD_DIR [RUNS] [MIN_TIME]}" && pwd)
runs=${2:-3}
min_time=${3:-0.2}
plotix=$build/plotix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v valgrind >/dev/null || { echo "report.sh: valgrind is needed for the instruction counts" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "report.sh: GNU time (/usr/bin/time) is needed for the peak memory" >&2; exit 1; }

# ---- the bench programs ----
for prog in "$build"/bench/bench_*; do
  name=$(basename "$prog")
  [[ -x $prog && $name != bench_empty_program ]] || continue
  for r in $(seq "$runs"); do
    echo "report.sh: $name, run $r" >&2
    "$prog" --benchmark_min_time="$min_time" --benchmark_color=false >"$work/$name.$r.out" 2>&1 ||
      echo "report.sh: $name ended with status $?" >&2
  done
done

# The ratio and figure lines of a program's output as "case<TAB>value<TAB>baseline".
lines_of() {
  { grep -E '^(ratio|figure) ' "$1" || true; } |
    sed -E 's/^(ratio|figure) +(.*[^ ]) +([-0-9.inf]+) +\((.*)\)$/\2\t\3\t\4/'
}
# One table row per ratio or figure line: program, case, baseline or unit, the runs' values.
ratios() {
  echo "| program | case | baseline, same run | runs |"
  echo "|---|---|---|---|"
  for first in "$work"/*.1.out; do
    name=$(basename "$first" .1.out)
    for r in $(seq "$runs"); do lines_of "$work/$name.$r.out" >"$work/$name.$r.tsv"; done
    while IFS=$'\t' read -r key _ label; do
      values=()
      for r in $(seq "$runs"); do
        v=$(awk -F'\t' -v k="$key" '$1 == k { print $2; exit }' "$work/$name.$r.tsv")
        values+=("${v:-none}")
      done
      joined=$(IFS=,; echo "${values[*]}" | sed 's/,/, /g')
      echo "| \`$name\` | $key | ${label#baseline: } | $joined |"
    done <"$work/$name.1.tsv"
    { grep -h 'ERROR OCCURRED' "$work/$name".*.out || true; } |
      sed -E 's/^([^ ]+).*ERROR OCCURRED: (.*)$/| `'"$name"'` | \1 | **failed its check**: \2 | |/' | sort -u
  done
}

# ---- instruction counts ----
# callgrind's count of a whole run: command in $@, run in $work/run. HEADLESS=SCRIPT: the
# run is headless, without a display, with that input script.
count() {
  local setting=()
  rm -f "$work/run/table.txt"  # the session saves its table there: a second save would be asked to replace it
  [[ -z ${HEADLESS:-} ]] || setting=(-u DISPLAY PLOTIX_VIDEO=headless TEMP="$work/run/tmp" PLOTIX_INPUT="$HEADLESS")
  (cd "$work/run" && env "${setting[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" \
    >/dev/null 2>"$work/cg.err" || true)
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg.err"
}
# The same three times, the counts joined.
counts() {
  local all=() c
  for r in $(seq "$runs"); do
    c=$(count "$@")
    all+=("$c")
  done
  (IFS=,; echo "${all[*]}" | sed 's/,/, /g')
}
mkdir -p "$work/run/tmp"
dense_network() {
  echo "# every pair of events 0..17"
  for ((i = 0; i < 17; i++)); do
    for ((j = i + 1; j <= 17; j++)); do
      echo "$i $j $((1 + (i * 7 + j * 3) % 11)) $((10 * (1 + (i + j) % 5)))"
    done
  done
}
dense_network >"$work/run/dense153.txt"
key() { printf 'key %s\n' "$1"; }
# The demo session of bench_work_session: F5, the chart, the table saved, the exit.
{
  for k in F5 Esc F3 Home Down Enter F3 Home Down Down Down Enter Ctrl-Y; do key "$k"; done
  echo "text $work/run/table.txt"
  for k in Enter Alt-X Enter; do key "$k"; done
} >"$work/run/session.txt"
# The same start left at once: the exit question answered.
{ key Alt-X; key Enter; } >"$work/run/leave.txt"
# The help window: opened and closed, with 100 Downs, with 100 PgDn and PgUp pairs.
help_script() {
  key F1
  for ((i = 0; i < 100; i++)); do [[ -z $1 ]] || key "$1"; [[ -z $2 ]] || key "$2"; done
  for k in Esc Alt-X Enter; do key "$k"; done
}
help_script "" "" >"$work/run/help_none.txt"
help_script Down "" >"$work/run/help_down.txt"
help_script PgDn PgUp >"$work/run/help_page.txt"
echo "report.sh: instruction counts" >&2
dense=$(counts "$plotix" --batch dense153.txt)
demo=$(counts "$plotix" --batch --demo)
empty=$(counts "$build/bench/bench_empty_program")
# One session first, uncounted: the counted ones then all find the settings file as a session
# leaves it, whatever state the build tree was in.
HEADLESS=session.txt count "$plotix" /demo >/dev/null
session=$(HEADLESS=session.txt counts "$plotix" /demo)
leave=$(HEADLESS=leave.txt counts "$plotix" /demo)
help_none=$(HEADLESS=help_none.txt count "$plotix")
help_down=$(HEADLESS=help_down.txt count "$plotix")
help_page=$(HEADLESS=help_page.txt count "$plotix")
# Peak resident set in MB, from GNU time (a run started by a small process, so that nothing
# of a bigger parent counts), RUNS times.
peaks() {
  local all=() kb
  for r in $(seq "$runs"); do
    kb=$(cd "$work/run" && /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
    all+=("$(awk -v k="$kb" 'BEGIN { printf "%.2f", k / 1024 }')")
  done
  (IFS=,; echo "${all[*]}" | sed 's/,/, /g')
}
peak_demo=$(peaks "$plotix" --batch --demo)
peak_dense=$(peaks "$plotix" --batch dense153.txt)
peak_empty=$(peaks "$build/bench/bench_empty_program")
first() { echo "${1%%,*}"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_down=$(((help_down - help_none) / 100))
per_page=$(((help_page - help_none) / 200))  # two pages a pair

instructions() {
  echo "| run | instructions (callgrind, $runs runs) | against |"
  echo "|---|---|---|"
  echo "| \`plotix --batch FILE\`, the densest network: every pair of events 0..17, 153 works | $dense | goal ≤ 20 000 000 |"
  echo "| \`plotix --batch --demo\` | $demo | $(ratio "$(first "$demo")" "$(first "$empty")") times the empty process |"
  echo "| the empty process (\`bench_empty_program\`: libstdc++ and libpng, nothing done) | $empty | |"
  echo "| the headless demo session of \`bench_work_session\` (F5, chart, table saved, exit) | $session | $(ratio "$(first "$session")" "$(first "$demo")") times \`--batch --demo\` |"
  echo "| the same start left at once (the exit question answered) | $leave | $(ratio "$(first "$leave")" "$(first "$demo")") times \`--batch --demo\` |"
  echo "| peak memory of \`--batch --demo\`, MB (GNU time) | $peak_demo | goal ≤ 5; the empty process $peak_empty |"
  echo "| peak memory of the 153-work batch run, MB | $peak_dense | |"
  echo "| a Down in the help window (100 Downs less the window opened and closed, per key) | $per_down | $(ratio "$per_down" "$per_page") of a PgDn or PgUp, $per_page (goal ≤ 0.33) |"
}

# ---- the README ----
{
  while IFS= read -r line; do
    case $line in
      @RATIOS@) ratios ;;
      @INSTRUCTIONS@) instructions ;;
      @MACHINE@) echo "Run: $(nproc) processors ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)), load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; build type $(t=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt"); echo "${t:-the default, RelWithDebInfo (-O3 -g)}"); $runs runs, \`--benchmark_min_time=$min_time\`; $(date -u +%Y-%m-%d)." ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <"$top/bench/README.in.md"
} >"$top/bench/README.md"
echo "report.sh: wrote bench/README.md" >&2
