#!/bin/sh
# Interpolation benchmark: per family, Boolean system and proof compaction,
# the time of the unsatisfiability checks and of the interpolants of both A
# prefixes (in process), the summed DAG size of the interpolants, and the
# ratio interpolation time / check time. No packaged peer computes these
# interpolants, so the check is the yardstick.
#
#   bench/smt/itp/run.sh [bench_smt_itp-binary]
#
# Without a binary it builds a Release tree with the benchmarks in build/rel.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

bin=$("$root/bench/bench_binary.sh" bench_smt_itp rel "${1:-}")

printf '%-9s %-10s %7s %5s %8s %8s %6s %9s %6s\n' family system compact unsat check_s itp_s ratio dag_nodes failed
"$bin" | while read -r family system compact unsat check itp nodes failed; do
  awk -v f="$family" -v s="$system" -v c="$compact" -v u="$unsat" -v a="$check" -v b="$itp" -v n="$nodes" \
    -v x="$failed" 'BEGIN { printf "%-9s %-10s %7s %5d %8.3f %8.3f %6.2f %9d %6d\n", f, s, (c ? "on" : "off"), u, a, b,
      (a > 0 ? b / a : 0), n, x }'
done
