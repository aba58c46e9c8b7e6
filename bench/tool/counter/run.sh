#!/bin/sh
# Consistency of a saturating counter: a contract whose only run counts x
# from 0 up to its last value and stays there. The BDD check finds the fair
# lasso of that run, n states long, so the witness search walks the whole
# transient chain before its loop. Prints the CPU seconds of
# teld_check_consistency for each size, its verdict line, and the ratio of
# each time to the 1,024-value one.
#
#   bench/tool/counter/run.sh [teld-binary] [n...]
#
# Without a binary it builds teld in a Release tree of its own under
# build/bench-counter (build output discarded); the default sizes are
# 256 1024 4096.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  teld=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-counter" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF >/dev/null
  cmake --build "$root/build/bench-counter" --target teld -j3 >/dev/null
  teld=$root/build/bench-counter/bin/teld
fi
sizes=${*:-256 1024 4096}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

counter() {
  m=$(($1 - 1))
  printf 'COMPONENT Counter system\nINTERFACE\n  OUTPUT PORT x : 0..%d;\n' "$m"
  printf '  CONTRACT c\n    assume : TRUE;\n'
  printf '    guarantee : x = 0 & G (x < %d -> next(x) = x + 1) & G (x = %d -> next(x) = x);\n' "$m" "$m"
}

# CPU seconds of one check, and its verdict line.
check() {
  printf 'teld_check_consistency -i %s\nquit\n' "$work/counter.qct" >"$work/script"
  /usr/bin/time -f '%U %S' -o "$work/time" "$teld" -quiet -teld-discrete-time <"$work/script" >"$work/out" 2>&1
  verdict=$(grep -o 'Success: all the contracts are consistent\|is not satisfiable' "$work/out" | head -1)
  awk '{ printf "%.2f", $1 + $2 }' "$work/time" >"$work/cpu"
}

# The 1,024-value check first: the ratios are taken to it.
counter 1024 >"$work/counter.qct"
check
base=$(cat "$work/cpu")
base_verdict=$verdict
printf '%6s %9s %9s  %s\n' n cpu_s ratio verdict
for n in $sizes; do
  if [ "$n" = 1024 ]; then
    t=$base
    verdict=$base_verdict
  else
    counter "$n" >"$work/counter.qct"
    check
    t=$(cat "$work/cpu")
  fi
  awk -v n="$n" -v t="$t" -v b="$base" -v v="$verdict" \
    'BEGIN { printf "%6d %9.2f %9.2f  %s\n", n, t, (b > 0 ? t / b : 0), v }'
done
