#!/bin/sh
# The random asynchronous refinement sweep, timed: for each seed the
# hierarchy the refinement harness draws (gen.cpp), checked by
# teld_check_refinement with BDDs and with bounded model checking (-k 20).
# Prints the CPU seconds and the summary verdict of each engine, the
# ratio of the two times, and at the end the slowest BDD check. A BDD run
# past the limit (TELD_ASYNC_LIMIT seconds, default 300) is stopped and
# shown as such. With TELD_ASYNC_TABLEAU=1 the seeds are those of the
# tableau refinement test's asynchronous sweep, checked by the tableau
# variant (-teld-use-contract2duz).
#
#   bench/tool/async/run.sh [teld-binary] [first:count]
#
# Without a binary it builds teld in a Release tree of its own under
# build/bench-async; the default seeds are 1:60.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  teld=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-async" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF >/dev/null
  cmake --build "$root/build/bench-async" --target teld -j3 >/dev/null
  teld=$root/build/bench-async/bin/teld
fi
range=${1:-1:60}
first=${range%:*}
count=${range#*:}
limit=${TELD_ASYNC_LIMIT:-300}
gen_flag=""
teld_flag=""
if [ "${TELD_ASYNC_TABLEAU:-0}" = 1 ]; then
  gen_flag=-t
  teld_flag=-teld-use-contract2duz
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -o "$work/gen" "$here/gen.cpp"

# CPU seconds of one check (or "stopped"), and its summary verdict.
check() {
  printf 'set keep_single_value_vars 1\nteld_check_refinement -i %s %s\nquit\n' "$work/spec.qct" "$1" >"$work/script"
  if timeout -s KILL "$limit" /usr/bin/time -f '%U %S' -o "$work/time" "$teld" -quiet -teld-discrete-time $teld_flag \
    <"$work/script" >"$work/out" 2>&1; then
    cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$work/time")
    verdict=$(grep -o '\.\.\. \[[A-Z][A-Z ]*' "$work/out" | sed 's/.*\[//; s/ //g' | sort | uniq -c |
      awk '{ printf "%s%s %s", sep, $1, $2; sep = ", " }')
  else
    cpu=stopped
    verdict=-
  fi
}

printf '%6s %9s %-22s %9s %-22s %8s\n' seed bdd_s verdicts bmc20_s verdicts ratio
worst=0
worst_seed=-
seed=$first
while [ "$seed" -lt $((first + count)) ]; do
  "$work/gen" $gen_flag "$seed" >"$work/spec.qct"
  check "-a bdd"
  bdd=$cpu
  bddv=$verdict
  check "-a bmc -k 20"
  awk -v s="$seed" -v b="$bdd" -v bv="$bddv" -v m="$cpu" -v mv="$verdict" \
    'BEGIN { r = (b == "stopped" || m == "stopped" || m + 0 == 0) ? "-" : sprintf("%.1f", b / m);
             printf "%6d %9s %-22s %9s %-22s %8s\n", s, b, bv, m, mv, r }'
  if [ "$bdd" = stopped ]; then
    worst=$limit
    worst_seed="$seed (stopped)"
  elif awk -v b="$bdd" -v w="$worst" 'BEGIN { exit !(b > w) }'; then
    worst=$bdd
    worst_seed=$seed
  fi
  seed=$((seed + 1))
done
printf 'slowest BDD check: seed %s, %s s\n' "$worst_seed" "$worst"
