#!/usr/bin/env bash
# Counts the mutable objects of static storage in the built libraries: every symbol the
# libplotix_*.a archives define in a writable data section (.bss, .data and their named
# variants, not .data.rel.ro, which is read-only once relocated), leaving out what the
# compiler makes itself (guard variables of local statics, the exception personality's
# reference, the iostream initialiser). An inline variable defined in several objects counts
# once. Prints the total, the count above the platform layer, and, with -v, every object.
#
#   tools/statics.sh [-v] [BUILD_DIR]
set -euo pipefail
verbose=0
[[ ${1:-} == -v ]] && { verbose=1; shift; }
build=${1:-build}
platform_libs=" runtime types heap clock video keyboard mouse sound console dos xms netshell graph png script display "
# The libraries of the layer list (a build tree may keep archives of libraries since removed);
# without the layer check's list, every archive there is.
if [[ -f $build/layers/owners.cmake ]]; then
  libs=$(sed -n 's/^set(rank_plotix_\([a-z_0-9]*\) .*/\1/p' "$build/layers/owners.cmake")
else
  libs=$(find "$build/src" -name 'libplotix_*.a' -printf '%f\n' | sed 's/^libplotix_//; s/\.a$//' | sort)
fi
list=$(for lib in $libs; do
  a=$(find "$build/src" -name "libplotix_$lib.a" -printf '%T@ %p\n' | sort -rn | head -1 | cut -d' ' -f2-)
  [[ -n $a ]] || { echo "no archive for plotix_$lib in $build (build it first)" >&2; exit 1; }
  nm -f sysv --defined-only "$a" | awk -F'|' -v lib="$lib" '
    /^Symbols from / { obj=$0; sub(/.*\[/, "", obj); sub(/\].*/, "", obj); next }
    NF < 7 { next }
    { name=$1; class=$3; type=$4; sect=$7
      gsub(/ /, "", name); gsub(/ /, "", class); gsub(/ /, "", type); gsub(/ /, "", sect)
      if (type != "OBJECT") next
      if (sect !~ /^\.(bss|data)(\.|$)/ || sect ~ /^\.data\.rel\.ro/) next
      if (name ~ /^_ZGV/ || name ~ /^DW\.ref\./ || name ~ /__ioinit/) next
      # A file-local object is one of its file; a global one (an inline variable too) is one.
      key = (class ~ /^[a-z]$/) ? obj ":" name : name
      print lib, key }'
done | sort -u -k2,2)
total=$(printf '%s\n' "$list" | grep -c . || true)
above=$(printf '%s\n' "$list" | awk -v p="$platform_libs" 'index(p, " " $1 " ") == 0' | grep -c . || true)
echo "mutable static objects: $total, above the platform layer: $above"
if ((verbose)); then printf '%s\n' "$list" | sed 's/ [^ ]*:/ /' | c++filt | sort; fi
