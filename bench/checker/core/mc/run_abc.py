#!/usr/bin/env python3
"""teld's checks of the n-process mutual exclusion beside berkeley-abc.

    bench/checker/core/mc/run_abc.py bench_mc_mutex [--default-up-to N] [n ...]

For each n, in one run: times bench_mc_mutex's AG-only check (CPU time per
check, Google Benchmark) by BDDs in the default order (the encoding the
commands make), with the static order heuristics off and under dynamic
reordering, its G F LTL check by BDDs with the default options (up to
n = N, default 12) and under dynamic reordering, as the contract and
implementation checks run them, and by teld's SAT-based LTL bounded model
checking (plain and incremental, bounds 0..20, no counterexample); writes
the same model as AIGER twins
(mutex_aiger.py: the exclusion as a bad state, G F s0 = critical through the
liveness-to-safety translation), proves both with abc's `pdr` (user CPU time
of the whole run, reading included) and prints the times with the ratios of
teld's BDD check to abc and to BMC. Every engine must agree that the
properties hold.
"""
import csv
import io
import os
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mutex_aiger  # noqa: E402


def teld_ms(bench, name):
    out = subprocess.run([bench, f"--benchmark_filter=^{name}$", "--benchmark_min_time=0.05", "--benchmark_format=csv"],
                         check=True, capture_output=True, text=True).stdout
    rows = [r for r in csv.reader(io.StringIO(out[out.index("name,"):]))]
    head, row = rows[0], rows[1]
    assert row[head.index("error_occurred")] != "true", f"{name}: {row[head.index('error_message')]}"
    if "holds" in head and row[head.index("holds")] != "":
        assert row[head.index("holds")] == "1", f"{name} does not hold"
    return float(row[head.index("cpu_time")])


def abc_ms(path):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
    out = subprocess.run(["berkeley-abc", "-c", f"read_aiger {path}; pdr"], check=True, capture_output=True,
                         text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
    assert "Property proved" in out, out
    return (after - before) * 1000.0


def main():
    args = sys.argv[1:]
    bench = args.pop(0)
    default_up_to = 12
    if args and args[0] == "--default-up-to":
        default_up_to = int(args[1])
        args = args[2:]
    sizes = [int(a) for a in args] or [4, 6, 8, 10, 12]
    print("| n | AG-only ms | AG-only, heuristics off ms | AG-only reordering ms | abc pdr ms | ratio | heuristics off ratio "
          "| reordering ratio | G F default ms | G F reordering ms | BMC K=20 ms | inc. BMC K=20 ms "
          "| abc l2s+pdr ms | reordering / abc | reordering / BMC |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for n in sizes:
            paths = {}
            for kind in ("safety", "live"):
                paths[kind] = os.path.join(work, f"{kind}{n}.aig")
                mutex_aiger.write(*mutex_aiger.build(n, kind), paths[kind])
            ag, ag_abc = teld_ms(bench, f"BM_AgOnly/{n}"), abc_ms(paths["safety"])
            ag_off = teld_ms(bench, f"BM_AgOnlyNoHeuristics/{n}")
            ag_reorder = teld_ms(bench, f"BM_AgOnlyReorder/{n}")
            default = f"{teld_ms(bench, f'BM_GFLtl/{n}'):.1f}" if n <= default_up_to else "-"
            reorder = teld_ms(bench, f"BM_GFLtlReorder/{n}")
            bmc = teld_ms(bench, f"BM_GFLtlBmc/{n}/20")
            inc = teld_ms(bench, f"BM_GFLtlBmcInc/{n}/20")
            live_abc = abc_ms(paths["live"])
            print(f"| {n} | {ag:.1f} | {ag_off:.1f} | {ag_reorder:.1f} | {ag_abc:.0f} | {ag / ag_abc:.2f} | {ag_off / ag_abc:.2f} "
                  f"| {ag_reorder / ag_abc:.2f} | {default} | {reorder:.1f} | {bmc:.1f} | "
                  f"{inc:.1f} | {live_abc:.0f} | {reorder / live_abc:.2f} | {reorder / min(bmc, inc):.2f} |")


if __name__ == "__main__":
    main()
