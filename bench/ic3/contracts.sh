#!/bin/sh
# IC3 on small finite contracts: teld_check_refinement -a ic3 on the chain
# of N one-step stages (N = 8..20) and on the ranged product G (o = a * b)
# over 0..15, 0..31 and 0..63 (bench/ic3/gen_contracts.py), against
# berkeley-abc's pdr on the same refinements written as AIGER safety
# circuits, in one run. Each program runs REPEAT times (3) per problem, one
# process per run, reading included; the least CPU time counts. Prints per
# problem both verdicts (proved or not), both times and the ratio teld /
# pdr, then the totals per family; a verdict that differs is reported on
# standard error and fails the run.
#
#   bench/ic3/contracts.sh [teld-binary]
#
# Without a binary it builds teld in a Release tree of its own in
# build/bench-ic3.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
teld=${1:-}
if [ -z "$teld" ] || [ ! -x "$teld" ]; then
  cmake -S "$root" -B "$root/build/bench-ic3" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELD_TESTS=OFF \
    -DTELD_BENCHMARKS=ON >/dev/null
  cmake --build "$root/build/bench-ic3" --target teld -j3 >/dev/null
  teld=$root/build/bench-ic3/bin/teld
fi
teld=$(cd "$(dirname "$teld")" && pwd)/$(basename "$teld")
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gen_contracts.py" "$work" >"$work/names"

# The least CPU seconds of REPEAT runs of the command, the output of the
# last run in $work/out.
cpu() {
  best=
  i=0
  while [ "$i" -lt "$repeat" ]; do
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" </dev/null >"$work/out" 2>&1 || true
    t=$(awk '{ printf "%.3f", $1 + $2 }' "$work/time")
    if [ -z "$best" ]; then best=$t; else best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a) ? b : a }'); fi
    i=$((i + 1))
  done
  echo "$best"
}

status=0
cd "$work"
while read -r name; do
  t_teld=$(cpu "$teld" -teld-discrete-time -quiet -source "$name.teld")
  if grep -q 'Summary: everything is OK.' out; then v_teld=proved; else v_teld=no; fi
  t_pdr=$(cpu berkeley-abc -c "read_aiger $name.aig; pdr")
  if grep -q 'Property proved' out; then v_pdr=proved; else v_pdr=no; fi
  if [ "$v_teld" != "$v_pdr" ]; then
    echo "$name: teld says $v_teld, pdr says $v_pdr" >&2
    status=1
  fi
  echo "$name $v_teld $v_pdr $t_teld $t_pdr" >>results
done <names
awk '
  BEGIN { printf "%-14s %6s %6s %9s %9s %8s\n", "problem", "teld", "pdr", "teld_s", "pdr_s", "ratio" }
  function show(n, a, b, x, y) { printf "%-14s %6s %6s %9.3f %9.3f %8.2f\n", n, a, b, x, y, (y > 0 ? x / y : 0) }
  { show($1, $2, $3, $4, $5); f = $1; sub(/-.*/, "", f); ours[f] += $4; theirs[f] += $5; if (!(f in seen)) { seen[f] = 1; order[++k] = f } }
  END { for (i = 1; i <= k; i++) show(order[i] " total", "", "", ours[order[i]], theirs[order[i]]) }' results
exit $status
