#!/usr/bin/env bash
# Runs one fuzz target with libFuzzer for a number of minutes.
#
#   tests/fuzz/run.sh TARGET [MINUTES] [BUILD_DIR]
#
# TARGET is a file name under tests/fuzz/targets without ".cpp" (dimacs,
# psl, model_file, ...); MINUTES defaults to 5; BUILD_DIR (default
# build/fuzz) is configured with clang, the sanitizers and -DTELD_FUZZ=ON
# when it does not exist yet (scripts/deps.sh --fuzz installs clang).
# The run starts from a scratch copy of the seed corpus, so the corpus kept
# in the repository stays small; what the run found lands in
# BUILD_DIR/findings/TARGET (crash-*, leak-*, timeout-*, oom-* files). Copy
# an input worth keeping into tests/fuzz/crashes/TARGET: the test build
# replays it from then on. The exit status is libFuzzer's (0: no finding).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
target=${1:?usage: run.sh TARGET [MINUTES] [BUILD_DIR]}
minutes=${2:-5}
build=${3:-$root/build/fuzz}
[ -f "$here/targets/$target.cpp" ] || { echo "no such target: $target" >&2; exit 2; }

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTELD_SANITIZE=ON -DTELD_FUZZ=ON -DTELD_TESTS=OFF
fi
cmake --build "$build" -j "${JOBS:-4}" --target "fuzz_$target"

work="$build/findings/$target"
mkdir -p "$work/corpus"
cp -n "$here/corpus/$target/"* "$work/corpus/" 2>/dev/null || true
dict=()
[ -f "$here/dict/$target.dict" ] && dict=(-dict="$here/dict/$target.dict")
cd "$work"
exec "$build/fuzz/fuzz_$target" "${dict[@]}" -max_total_time=$((minutes * 60)) \
  -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus"
