#!/bin/sh
# Prints the path of a benchmark executable (or of teld itself): the third
# argument when it is one, otherwise the target built first in a Release
# tree of its own under build/ (build output discarded).
#
#   bench/bench_binary.sh TARGET BUILD_DIR_NAME [binary]
set -eu
target=$1
tree=$2
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 3 ] && [ -x "$3" ]; then
  echo "$3"
  exit 0
fi
cmake -S "$root" -B "$root/build/$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTELD_TESTS=OFF -DTELD_BENCHMARKS=ON >/dev/null
cmake --build "$root/build/$tree" --target "$target" -j3 >/dev/null
if [ "$target" = teld ]; then
  echo "$root/build/$tree/bin/teld"
else
  echo "$root/build/$tree/bench/$target"
fi
