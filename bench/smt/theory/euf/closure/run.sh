#!/bin/sh
# Congruence closure benchmark: merges per second on chain and diamond
# families, and explanation of the diamond's conflict.
#
#   bench/smt/theory/euf/closure/run.sh [bench_smt_euf-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-euf.
exec "$(dirname "$0")/../../../../run_target.sh" bench_smt_euf bench-euf "$@"
