#!/usr/bin/env python3
"""teld's BDD checks of the n-process mutual exclusion beside berkeley-abc.

    bench/checker/core/mc/run_abc.py bench_mc_mutex [n ...]

For each n, times bench_mc_mutex's AG-only check and its G F LTL check under
dynamic reordering (CPU time per check, Google Benchmark), writes the same
model as AIGER twins (mutex_aiger.py: the exclusion as a bad state, G F
s0 = critical through the liveness-to-safety translation), proves both with
abc's `pdr` (user CPU time of the whole run, reading included) and prints the
times and teld's ratio to abc. Both must prove every property.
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


def teld_ms(bench, name, n):
    out = subprocess.run(
        [bench, f"--benchmark_filter=^{name}/{n}$", "--benchmark_min_time=0.05", "--benchmark_format=csv"],
        check=True, capture_output=True, text=True).stdout
    rows = [r for r in csv.reader(io.StringIO(out[out.index("name,"):]))]
    head, row = rows[0], rows[1]
    assert row[head.index("holds")] == "1", f"{name}/{n} does not hold"
    return float(row[head.index("cpu_time")])


def abc_ms(path):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
    out = subprocess.run(["berkeley-abc", "-c", f"read_aiger {path}; pdr"], check=True, capture_output=True,
                         text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
    assert "Property proved" in out, out
    return (after - before) * 1000.0


def main():
    bench = sys.argv[1]
    sizes = [int(a) for a in sys.argv[2:]] or [4, 6, 8, 10, 12]
    print("| n | teld AG-only ms | abc pdr ms | ratio | teld G F (reordering) ms | abc l2s+pdr ms | ratio |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for n in sizes:
            figures = []
            for kind, name in (("safety", "BM_AgOnly"), ("live", "BM_GFLtlReorder")):
                path = os.path.join(work, f"{kind}{n}.aig")
                mutex_aiger.write(*mutex_aiger.build(n, kind), path)
                ours, peer = teld_ms(bench, name, n), abc_ms(path)
                figures.append(f"{ours:.1f} | {peer:.0f} | {ours / peer:.2f}")
            print(f"| {n} | " + " | ".join(figures) + " |")


if __name__ == "__main__":
    main()
