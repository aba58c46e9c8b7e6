#!/bin/sh
# Parameter-region searches on the parametric arbiter family, in one run:
# per n the CPU time of the layered and non-layered SAT BMC searches, the
# cubes found, the SAT calls of each and their ratio; then the wall time of
# the parametric IC3 engines (AIG, SMT) and of SAT BMC against berkeley-abc's
# pdr proving the invariant on the model restricted to the region found;
# last the CPU time of engines 2 to 5 and their ratios to engine 2.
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
    kind, n = b["name"].split("/")[:2]
    rows.setdefault(int(n), {})[kind] = b
print("%4s %12s %12s %6s %10s %10s %7s" % ("n", "layered_ms", "flat_ms", "cubes", "calls_lay", "calls_flat", "ratio"))
for n in sorted(rows):
    lay, flat = rows[n]["BM_Layered"], rows[n]["BM_NotLayered"]
    print("%4d %12.2f %12.2f %6d %10d %10d %7.2f" % (n, lay["cpu_time"], flat["cpu_time"], lay["cubes"],
          lay["sat_calls"], flat["sat_calls"], lay["cpu_time"] / flat["cpu_time"]))
print()
print("%4s %10s %10s %10s %10s %9s %9s %9s" % ("n", "ic3aig_ms", "ic3smt_ms", "bmc_ms", "pdr_ms",
      "aig/pdr", "smt/pdr", "bmc/pdr"))
for n in sorted(rows):
    r = rows[n]
    if "BM_AbcPdr" not in r:
        continue
    pdr = r["BM_AbcPdr"]["real_time"]
    aig, smt, bmc = r["BM_Ic3Aig"]["real_time"], r["BM_Ic3Smt"]["real_time"], r["BM_NotLayered"]["real_time"]
    print("%4d %10.2f %10.2f %10.2f %10.2f %9.2f %9.2f %9.2f" % (n, aig, smt, bmc, pdr, aig / pdr, smt / pdr, bmc / pdr))
print()
print("%4s %10s %10s %10s %10s %7s %7s %7s" % ("n", "e2_ms", "e3_ms", "e4_ms", "e5_ms", "e3/e2", "e4/e2", "e5/e2"))
for n in sorted(rows):
    r = rows[n]
    if "BM_Engine2" not in r:
        continue
    t = [r["BM_Engine%d" % e]["cpu_time"] for e in (2, 3, 4, 5)]
    print("%4d %10.2f %10.2f %10.2f %10.2f %7.2f %7.2f %7.2f" % (n, t[0], t[1], t[2], t[3], t[1] / t[0], t[2] / t[0], t[3] / t[0]))
'
