#!/bin/sh
# Layered against non-layered parameter-region search on the parametric
# arbiter family, in one run: per n the CPU time of each search, the cubes
# found, the SAT calls of each, and the time ratio layered / non-layered.
#
#   bench/extension/core/psynth/run.sh [bench_psynth_region-binary]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-psynth.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
bin=$("$root/bench/bench_binary.sh" bench_psynth_region bench-psynth "${1:-}")
"$bin" --benchmark_min_time=0.05 --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
rows = {}
for b in json.load(sys.stdin)["benchmarks"]:
    kind, n = b["name"].split("/")
    rows.setdefault(int(n), {})[kind] = b
print("%4s %12s %12s %6s %10s %10s %7s" % ("n", "layered_ms", "flat_ms", "cubes", "calls_lay", "calls_flat", "ratio"))
for n in sorted(rows):
    lay, flat = rows[n]["BM_Layered"], rows[n]["BM_NotLayered"]
    print("%4d %12.2f %12.2f %6d %10d %10d %7.2f" % (n, lay["cpu_time"], flat["cpu_time"], lay["cubes"],
          lay["sat_calls"], flat["sat_calls"], lay["cpu_time"] / flat["cpu_time"]))
'
