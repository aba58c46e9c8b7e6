#!/bin/sh
# Refinement of an n-stage one-step chain: n stages that each guarantee
# G (i -> X o), connected in a row, refine the system's G (req -> X^n ack).
# Checks it with the BDD engine and with bounded model checking (-k 20) for
# each n and prints the CPU seconds of each run and its verdict line.
#
#   bench/tool/chain/run.sh [teld-binary] [n...]
#
# Without a binary it builds teld in a Release tree of its own under
# build/bench-chain (build output discarded); the default sizes are
# 4 6 8 10 12 16 20 30 40.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  teld=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-chain" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF >/dev/null
  cmake --build "$root/build/bench-chain" --target teld -j3 >/dev/null
  teld=$root/build/bench-chain/bin/teld
fi
sizes=${*:-4 6 8 10 12 16 20 30 40}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The specification of n stages.
chain() {
  n=$1
  xs=$(awk -v n="$n" 'BEGIN { for (k = 0; k < n; k++) printf " X"; }')
  printf 'COMPONENT Pipeline system\nINTERFACE\n  INPUT PORT req : boolean;\n'
  printf '  OUTPUT PORT ack : boolean;\n  CONTRACT delivery\n    assume : TRUE;\n'
  printf '    guarantee : G (req ->%s ack);\nREFINEMENT\n' "$xs"
  subs=""
  k=1
  while [ "$k" -le "$n" ]; do
    printf '  SUB s%d : Stage;\n' "$k"
    subs="$subs${subs:+, }s$k.step"
    k=$((k + 1))
  done
  printf '  CONNECTION s1.i := req;\n'
  k=2
  while [ "$k" -le "$n" ]; do
    printf '  CONNECTION s%d.i := s%d.o;\n' "$k" $((k - 1))
    k=$((k + 1))
  done
  printf '  CONNECTION ack := s%d.o;\n  CONTRACT delivery REFINEDBY %s;\n\n' "$n" "$subs"
  printf 'COMPONENT Stage\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n'
  printf '  CONTRACT step\n    assume : TRUE;\n    guarantee : G (i -> X o);\n'
}

# CPU seconds of one check and the verdict line of the system's contract.
check() {
  printf 'teld_check_refinement -i %s %s\nquit\n' "$work/chain.qct" "$1" >"$work/script"
  /usr/bin/time -f '%U %S' -o "$work/time" "$teld" -quiet -teld-discrete-time <"$work/script" >"$work/out" 2>&1
  verdict=$(grep -o 'implementation of "delivery"\.\.\. \[[A-Z ]*\]' "$work/out" | sed 's/.*\[/[/')
  awk -v v="$verdict" '{ printf "%9.2f %-13s", $1 + $2, v }' "$work/time"
}

printf '%4s %9s %-13s %9s %-13s\n' n bdd_s verdict bmc20_s verdict
for n in $sizes; do
  chain "$n" >"$work/chain.qct"
  printf '%4d ' "$n"
  check "-a bdd"
  check "-a bmc -k 20"
  printf '\n'
done
