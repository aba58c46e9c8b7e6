#!/bin/sh
# SAT solver benchmark against its peers: generates a fixed structured set
# of instances (bench/sat/gen.py), solves each with the stand-alone driver,
# PicoSAT and CaDiCaL (Debian packages picosat and cadical, when installed),
# checks that the answers agree and every model satisfies its clauses, and
# prints CPU times per instance and per family with tinsat's ratio to each
# peer (bench/sat/compare.py).
#
#   bench/sat/run.sh [tinsat-binary] [--repeat N] [--reference TINSAT2] [-- driver options...]
#
# Without a binary it builds a Release tree in build/bench-sat.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  bin=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-sat" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF >/dev/null
  cmake --build "$root/build/bench-sat" --target tinsat -j3 >/dev/null
  bin=$root/build/bench-sat/bin/tinsat
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gen.py" "$work/cnf"
python3 "$here/compare.py" "$bin" "$work/cnf" "$@"
