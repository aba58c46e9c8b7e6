#!/usr/bin/env bash
# Runs a differential hunt: seeded random cases of one road (or of every
# road) against its independent oracle until the time is up, one line per
# road (cases, agreed, disagreed, unknown, time), and every disagreement
# written as a reproducer under --out.
#
#   bash scripts/hunt.sh --list
#   bash scripts/hunt.sh ROAD|all [--seconds N] [--seed S] [--out DIR] [--build DIR]
#   bash scripts/hunt.sh --replay DIR...
#
# The hunt runs the optimised build (build/hunt by default, configured and
# brought up to date here: teld and teld_hunt only). --build names another
# build directory, such as the sanitizer build/test, whose teld catches
# memory faults the optimised one does not. Exit status 1 when a case
# disagreed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/hunt
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=${2:?--build needs a directory}; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
[ ${#args[@]} -gt 0 ] || { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  bash scripts/deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target teld teld_hunt -- -j "$(nproc)" >/dev/null ||
  { echo "hunt: the build of $build failed (run cmake --build $build --target teld_hunt)" >&2; exit 2; }
exec "$build/tests/bin/teld_hunt" "${args[@]}"
