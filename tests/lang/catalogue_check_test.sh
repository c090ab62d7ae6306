#!/usr/bin/env bash
# The build's check of the English catalogue against the texts of the sources, run as the build
# runs it: the shipped sources and catalogue pass; a text added to a source and missing from
# the catalogue, a Russian literal outside lang::T, a catalogue entry removed, an untranslated
# one and a fuzzy one each fail, with the text named.
#   catalogue_check_test.sh CMAKE PO_DIR SOURCES_LIST
set -uo pipefail
cmake=$1
po_dir=$2
sources=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# check NAME SOURCES_LIST PO: runs the check, leaves its output in $work/NAME.log, returns its status.
check() {
  "$cmake" -DSTEP=check -DSOURCES="$2" -DPO="$3" -DDATA="$po_dir/data.pot" -DPOT="$work/$1.pot" -DSTAMP="$work/$1.stamp" \
    -P "$po_dir/Catalogue.cmake" >"$work/$1.log" 2>&1
}

check shipped "$sources" "$po_dir/en.po" || fail "the shipped catalogue is refused: $(cat "$work/shipped.log")"
# No English text has a Russian letter: msggrep finds no entry but, at most, the header.
russian=$(LC_ALL=C.UTF-8 msggrep --msgstr -E -e '[А-яЁё]' "$po_dir/en.po" 2>/dev/null)
(($(grep -c '^msgid' <<<"$russian") <= 1)) || fail "English texts with Russian letters: $russian"
[[ -f $work/shipped.stamp ]] || fail "no stamp after a clean check"

# A new text at a call site, not in the catalogue.
cat >"$work/New.cpp" <<'SRC'
#include "platform/lang/Lang.h"
void Hello() { Show(lang::T("Новый текст без перевода")); }
SRC
{ cat "$sources"; echo "$work/New.cpp"; } >"$work/with_new.txt"
if check new_text "$work/with_new.txt" "$po_dir/en.po"; then
  fail "a text missing from the catalogue passed"
elif ! grep -q "Новый текст без перевода" "$work/new_text.log"; then
  fail "the refusal does not name the text: $(cat "$work/new_text.log")"
fi
[[ ! -f $work/new_text.stamp ]] || fail "a stamp after a refused check"

# The same text marked for later lookup (lang::N) is a text of the program too.
sed 's/lang::T(/lang::N(/' "$work/New.cpp" >"$work/Marked.cpp"
{ cat "$sources"; echo "$work/Marked.cpp"; } >"$work/with_marked.txt"
check marked_text "$work/with_marked.txt" "$po_dir/en.po" && fail "a marked text missing from the catalogue passed"

# A Russian text written without lang::T: it would stay Russian in the English interface.
cat >"$work/Raw.cpp" <<'SRC'
void Hello() { Show("Текст мимо каталога"); }
SRC
{ cat "$sources"; echo "$work/Raw.cpp"; } >"$work/with_raw.txt"
if check raw_text "$work/with_raw.txt" "$po_dir/en.po"; then
  fail "a Russian literal outside lang::T passed"
elif ! grep -q "Текст мимо каталога" "$work/raw_text.log"; then
  fail "the refusal does not name the literal: $(cat "$work/raw_text.log")"
fi
# English literals and comments in Russian are no texts of the interface.
cat >"$work/Other.cpp" <<'SRC'
// Комментарий по-русски.
void Other() { Log("an English literal"); }
SRC
{ cat "$sources"; echo "$work/Other.cpp"; } >"$work/with_other.txt"
check other "$work/with_other.txt" "$po_dir/en.po" || fail "a comment or an English literal was refused: $(cat "$work/other.log")"

# An entry of the catalogue removed: the text of the sources it translated is missing.
awk 'BEGIN { RS = ""; ORS = "\n\n" } !/msgid "Выход"\nmsgstr/' "$po_dir/en.po" >"$work/removed.po"
grep -q 'msgid "Выход"$' "$work/removed.po" && fail "the fixture still has the entry"
if check removed "$sources" "$work/removed.po"; then
  fail "a catalogue without the entry of \"Выход\" passed"
elif ! grep -q "Выход" "$work/removed.log"; then
  fail "the refusal does not name the text: $(cat "$work/removed.log")"
fi

# The entry there but untranslated, or fuzzy.
awk 'BEGIN { RS = ""; ORS = "\n\n" } /msgid "Выход"\nmsgstr/ { sub(/msgstr "Exit"/, "msgstr \"\"") } { print }' \
  "$po_dir/en.po" >"$work/untranslated.po"
check untranslated "$sources" "$work/untranslated.po" && fail "an untranslated entry passed"
awk 'BEGIN { RS = ""; ORS = "\n\n" } /msgid "Выход"\nmsgstr/ { $0 = "#, fuzzy\n" $0 } { print }' \
  "$po_dir/en.po" >"$work/fuzzy.po"
grep -q '#, fuzzy' "$work/fuzzy.po" || fail "the fixture has no fuzzy entry"
check fuzzy "$sources" "$work/fuzzy.po" && fail "a fuzzy entry passed"

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "catalogue check: all cases behave"
