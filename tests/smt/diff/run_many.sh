#!/bin/sh
# Runs the differential harness over many seeds per family (default 2000):
#   tests/smt/diff/run_many.sh [SEEDS] [BUILD_DIR]
seeds=${1:-2000}
build=${2:-build/test}
TELD_DIFF_SEEDS=$seeds exec "$build/tests/bin/test_smt_diff" --gtest_filter='SmtDiff.*:SmtDiffProofs.*:Families/SmtBvDiff.*:Families/SmtFpDiff.*'
