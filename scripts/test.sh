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
# The sanitizer build is clang's (the Release build GCC's): clang compiles a
# test file at -O0 under both sanitizers in little more than half GCC's time.
# Named on the command line, the compiler also replaces GCC in a build/test
# configured before (CMake then configures it afresh).
export CC=clang CXX=clang++
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTELD_SANITIZE=ON \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX"
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 120
