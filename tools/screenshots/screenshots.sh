#!/usr/bin/env bash
# Takes the README's pictures from the program itself: runs it headless with the sample
# network, shows the result table (main.png) and the chart (chart.png), once in the Russian
# interface of a plain start and once in the English one (main-en.png, chart-en.png).
#   screenshots.sh PLOTIX_BINARY OUTPUT_DIRECTORY
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PLOTIX_BINARY OUTPUT_DIRECTORY" >&2
  exit 1
fi
binary=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"

key() {
  echo "key $1"
}
{
  key F5                      # the calculation: in demonstration mode the sample network
  echo "shot $work/main.png"
  key Esc
  key F3; key Home; key Down; key Enter   # results submenu, second item: the chart
  echo "shot $work/chart.png"
  key Alt-X; key Enter        # leave: Yes
} > "$work/input.txt"

# shoot SUFFIX LANG: the session in the interface of that locale.
shoot() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u PLOTIX_NETSHELL -u PLOTIX_ADAPTER -u PLOTIX_HEAP \
    -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$2" PLOTIX_VIDEO=headless PLOTIX_INPUT=input.txt \
    TEMP="$work/tmp" "$binary" DEMO > "$work/out.txt" 2> "$work/err.txt") || {
    echo "plotix did not finish the screenshot session:" >&2
    cat "$work/err.txt" >&2
    exit 1
  }
  for f in main chart; do
    [ -s "$work/$f.png" ] || { echo "no $f.png was taken" >&2; exit 1; }
    mv "$work/$f.png" "$out/$f$1.png"
  done
}
shoot "" C
shoot -en en_US.UTF-8
echo "screenshots written to $out"
