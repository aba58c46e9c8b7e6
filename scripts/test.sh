#!/usr/bin/env bash
# Builds the sanitizer test build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
# Clones of the tree share the compiler cache: ccache hashes paths below the
# source directory relative to it and leaves out the directory compiled in.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# clang compiles the sanitizer build (scripts/deps.sh installs it): the test
# files in about half GCC's time. A build/test configured earlier with another
# compiler is configured anew.
# Each compile's CPU time is recorded as well: scripts/build-cost.sh then
# prints the compile cost beside the summed wall times, which grow with the
# machine's load and with more jobs than cores.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTELD_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTELD_CPU_TIMES=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 120
