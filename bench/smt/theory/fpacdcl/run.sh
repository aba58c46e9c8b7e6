#!/bin/sh
# Interval propagation benchmark: projections per second of the interval
# solver's propagation engine, by projection and format, and whole literal
# checks.
#
#   bench/smt/theory/fpacdcl/run.sh [bench_smt_theory_fpacdcl_icp-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmark in
# build/bench-theory-fpacdcl.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_fpacdcl_icp bench-theory-fpacdcl "$@"
