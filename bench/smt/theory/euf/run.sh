#!/bin/sh
# QF_UF benchmark: the EUF theory solver under the CDCL engine on the
# eq_diamond and random-clause families, with z3's time on the same
# problems as a counter (z3_ms, its start-up taken off).
#
#   bench/smt/theory/euf/run.sh [bench_smt_theory_euf-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-theory-euf.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_euf bench-theory-euf "$@"
