#!/bin/sh
# Predicate abstraction of growing counter models with each engine, the SMT
# engine's enumeration as the reference of the ratios, all in one run.
#
#   bench/extension/core/abstraction/run.sh [binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmark in
# build/bench-abstraction.
exec "$(dirname "$0")/../../../run_target.sh" bench_abstraction bench-abstraction "$@"
