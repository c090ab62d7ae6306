#!/usr/bin/env bash
# End-to-end checks of the batch mode: plotix BINARY, DIR holding the expected table.
set -uo pipefail
plotix=$1
dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run NAME ARGS... : runs plotix with stdin from $work/stdin when present.
run() {
  local name=$1
  shift
  if [[ -f $work/stdin ]]; then
    "$plotix" "$@" <"$work/stdin" >"$work/$name.out" 2>"$work/$name.err"
  else
    "$plotix" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err"
  fi
  echo $? >"$work/$name.rc"
}

expect_table() {
  local name=$1
  [[ $(cat "$work/$name.rc") == 0 ]] || fail "$name: exit status $(cat "$work/$name.rc")"
  cmp -s "$dir/sample_table.txt" "$work/$name.out" || {
    fail "$name: the table differs"
    diff "$dir/sample_table.txt" "$work/$name.out" >&2
  }
  [[ ! -s $work/$name.err ]] || fail "$name: unexpected message: $(cat "$work/$name.err")"
}

# The sample network, three ways.
run demo --batch --demo
expect_table demo
run file --batch "$dir/sample_network.txt"
expect_table file
cp "$dir/sample_network.txt" "$work/stdin"
run stdin --batch -
expect_table stdin
rm "$work/stdin"
run order --demo --batch
expect_table order

# 21 lines, all but the title 98 characters wide (counted in code points).
[[ $(wc -l <"$work/demo.out") == 21 ]] || fail "demo: $(wc -l <"$work/demo.out") lines"
widths=$(tail -n +2 "$work/demo.out" | iconv -f UTF-8 -t UTF-32LE | od -An -v -tx4 | tr -s ' \n' '\n\n' |
  awk 'NF { n++ } $1 == "0000000a" { print n - 1; n = 0 }' | sort -u)
[[ $widths == 98 ]] || fail "row widths: $widths"

# CP866 bytes with CR LF.
run cp866 --batch --demo --cp866
iconv -f UTF-8 -t CP866 "$dir/sample_table.txt" | sed 's/$/\r/' >"$work/expected.cp866"
cmp -s "$work/expected.cp866" "$work/cp866.out" || fail "cp866: the bytes differ"
[[ $(cat "$work/cp866.rc") == 0 ]] || fail "cp866: exit status $(cat "$work/cp866.rc")"
# The top left corner of the frame is CP866 C9h, the first byte of the second line.
[[ $(sed -n 2p "$work/cp866.out" | head -c 1 | od -An -tx1 | tr -d ' ') == c9 ]] || fail "cp866: frame corner"

# Refused input: exit 2, a message naming the line, nothing on standard output.
# Each case: the line number expected in the message, a pattern of the message, the input.
refused=(
  "2|is not a number|0 1 7 10\nx 1 7 10"
  "1|is not a number|0 1 seven 10"
  "1|is not a number|0 1 7 many"
  "3|above 999998|0 1 1 1\n# comment\n999999 1000000 1 1"
  "1|above 999999|0 1000000 1 1"
  "2|negative|0 1 1 1\n0 2 -3 1"
  "1|negative|0 1 1 -4"
  "1|missing|0 1 7"
  "4|missing|\n\n\n5"
  "1|longer than 64 characters|0 1 7 10 $(printf 'x%.0s' {1..65})"
  "1|too small|0 1 1e-40 10"
  "1|whole number|0 1 7 2.5"
)
i=0
for case in "${refused[@]}"; do
  i=$((i + 1))
  line=${case%%|*}
  rest=${case#*|}
  pattern=${rest%%|*}
  input=${rest#*|}
  printf '%b\n' "$input" >"$work/bad$i.txt"
  run bad$i --batch "$work/bad$i.txt"
  [[ $(cat "$work/bad$i.rc") == 2 ]] || fail "bad$i ($input): exit status $(cat "$work/bad$i.rc")"
  [[ ! -s $work/bad$i.out ]] || fail "bad$i: wrote to standard output"
  grep -q "line $line:.*$pattern" "$work/bad$i.err" || fail "bad$i: message '$(cat "$work/bad$i.err")'"
  # The same through standard input.
  cp "$work/bad$i.txt" "$work/stdin"
  run bad${i}s --batch -
  rm "$work/stdin"
  [[ $(cat "$work/bad${i}s.rc") == 2 && ! -s $work/bad${i}s.out ]] || fail "bad$i through standard input"
  grep -q "line $line:" "$work/bad${i}s.err" || fail "bad$i through standard input: message"
done

# No work at all, and a file that is not there.
printf '# only a comment\n\n' >"$work/empty.txt"
run empty --batch "$work/empty.txt"
[[ $(cat "$work/empty.rc") == 2 && ! -s $work/empty.out ]] || fail "empty network accepted"
grep -q "no works" "$work/empty.err" || fail "empty: message '$(cat "$work/empty.err")'"
run missing --batch "$work/no-such-file"
[[ $(cat "$work/missing.rc") == 2 && ! -s $work/missing.out ]] || fail "missing file"

# Usage errors: status 1, nothing on standard output.
for args in "--batch" "--batch --demo $work/empty.txt" "--batch --bogus --demo"; do
  # shellcheck disable=SC2086
  run usage $args
  [[ $(cat "$work/usage.rc") == 1 && ! -s $work/usage.out ]] || fail "usage '$args': status $(cat "$work/usage.rc")"
done

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "batch end-to-end: all checks passed"
