#!/bin/sh
# QCT scanner cost on one long token: teld_check_syntax on a specification
# with one port name (or one line comment) of n characters and of 10n;
# prints the CPU seconds of both and their ratio (about 10 when the cost
# is linear in the token's length; the start-up of teld is in both).
#
#   bench/tool/long_tokens/run.sh [teld-binary] [n]
#
# Without a binary it builds teld in a Release tree of its own under
# build/bench-long-tokens; n defaults to 1000000.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  teld=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-long-tokens" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF >/dev/null
  cmake --build "$root/build/bench-long-tokens" --target teld -j3 >/dev/null
  teld=$root/build/bench-long-tokens/bin/teld
fi
n=${1:-1000000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# spec KIND SIZE: a specification whose port name or leading comment has
# SIZE characters.
spec() {
  python3 - "$1" "$2" <<'PY'
import sys
kind, n = sys.argv[1], int(sys.argv[2])
name = 'y' * n if kind == 'name' else 'y'
if kind == 'comment':
    print('-- ' + 'c' * n)
print('COMPONENT a system\nINTERFACE\n INPUT PORT x: boolean;\n OUTPUT PORT %s: boolean;' % name)
print(' CONTRACT c assume: TRUE; guarantee: TRUE;')
PY
}

# seconds FILE: the CPU seconds of the syntax check of FILE (least of 3).
seconds() {
  best=
  for _ in 1 2 3; do
    printf 'teld_check_syntax -i %s\nquit\n' "$1" > "$work/cmd"
    /usr/bin/time -o "$work/time" -f '%U %S' "$teld" -quiet < "$work/cmd" > "$work/out" 2>/dev/null
    t=$(awk '{print $1 + $2}' "$work/time")
    grep -q 'syntactically correct' "$work/out" || { echo "not accepted: $1" >&2; exit 1; }
    best=$(awk -v a="$t" -v b="${best:-$t}" 'BEGIN {print (a < b ? a : b)}')
  done
  echo "$best"
}

printf '%-8s %10s %8s %8s %7s\n' token n 1x_s 10x_s ratio
for kind in name comment; do
  spec $kind "$n" > "$work/one.qct"
  spec $kind $((10 * n)) > "$work/ten.qct"
  one=$(seconds "$work/one.qct")
  ten=$(seconds "$work/ten.qct")
  printf '%-8s %10s %8s %8s %7s\n' $kind "$n" "$one" "$ten" "$(awk -v a="$one" -v b="$ten" 'BEGIN {printf "%.2f", (a > 0 ? b / a : 0)}')"
done
