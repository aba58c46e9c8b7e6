#!/bin/sh
# Proof and unsat-core benchmark: resolution steps of zolt's refutations
# before and after compaction per family, and zolt's unsat cores (proof-based and
# label-based generation, solving included, in process) against z3's
# get-unsat-core on the same named assertions (one z3 process per family,
# start-up and parsing included). Ratios are zolt / z3 (sizes and times)
# and after / before (steps).
#
#   bench/smt/proof/run.sh [bench_smt_proof-binary]
#
# Without a binary it builds a Release tree with the benchmarks in build/rel.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

bin=$("$root/bench/bench_binary.sh" bench_smt_proof rel "${1:-}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-8s %5s %9s %9s %6s %7s %7s %6s %6s %6s %8s %8s %7s %6s %6s\n' family unsat steps compact ratio \
  core1 core3 z3core size1 size3 zolt1_s zolt3_s z3_s time1 time3
"$bin" "$work" | while read -r family unsat before after core1 s1 core3 s3 script; do
  start=$(date +%s.%N)
  z3 -smt2 "$script" > "$work/out"
  end=$(date +%s.%N)
  # One core per problem: the names between the parentheses.
  z3core=$(grep '^(' "$work/out" | tr -d '()' | wc -w)
  awk -v f="$family" -v u="$unsat" -v b="$before" -v a="$after" -v c1="$core1" -v c3="$core3" \
    -v z="$z3core" -v s1="$s1" -v s3="$s3" -v st="$start" -v en="$end" \
    'BEGIN { t = en - st;
      printf "%-8s %5d %9d %9d %6.2f %7d %7d %6d %6.2f %6.2f %8.3f %8.3f %7.3f %6.2f %6.2f\n",
        f, u, b, a, (b > 0 ? a / b : 0), c1, c3, z, (z > 0 ? c1 / z : 0), (z > 0 ? c3 / z : 0),
        s1, s3, t, (t > 0 ? s1 / t : 0), (t > 0 ? s3 / t : 0) }'
done
