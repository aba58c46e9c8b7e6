#!/bin/sh
# Flat-interface benchmark: zolt (reading each problem's .smt2 file through
# zolt_from_smtlib2_file and checking it, in process) against z3 (one
# process per family on the same files joined into one script, parsing
# included) on a fixed set of generated problems per family; prints both
# times and the ratio zolt / z3 per family.
#
#   bench/smt/run.sh [bench_smt_flat-binary]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-flat.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

bin=$("$root/bench/bench_binary.sh" bench_smt_flat bench-flat "${1:-}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-10s %9s %9s %9s %8s\n' family problems zolt_s z3_s ratio
"$bin" "$work" | while read -r family zolt problems sat script; do
  start=$(date +%s.%N)
  answers=$(z3 -smt2 "$script" | grep -c '^sat$' || true)
  end=$(date +%s.%N)
  if [ "$answers" != "$sat" ]; then
    echo "$family: zolt found $sat satisfiable problems, z3 $answers" >&2
  fi
  awk -v f="$family" -v n="$problems" -v a="$zolt" -v s="$start" -v e="$end" \
    'BEGIN { z = e - s; printf "%-10s %9d %9.3f %9.3f %8.2f\n", f, n, a, z, (z > 0 ? a / z : 0) }'
done
