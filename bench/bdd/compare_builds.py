#!/usr/bin/env python3
"""Two builds of the BDD package on the peer workloads, with BuDDy beside
them: runs `bench_bdd_peer teld|buddy WORKLOAD N` of each build in turn
(build A, build B, BuDDy from build B), so that the load of a shared
machine falls on all alike, and prints per workload the median CPU seconds
and peak MB of each and the ratio B / A. The answers of every run must
agree; exits 1 when they do not.

    compare_builds.py BENCH_BDD_PEER_A BENCH_BDD_PEER_B [--repeat N]
"""
import argparse
import os
import re
import subprocess
import sys

WORKLOADS = [("queens", 10), ("queens", 11), ("multiplier", 10), ("multiplier", 11)]
LINE = re.compile(r"^([0-9.]+) s ([0-9.]+) MB (.*)$")


def run(binary, side, kind, n):
    out = subprocess.run([binary, side, kind, str(n)], capture_output=True, text=True, check=True).stdout.strip()
    m = LINE.match(out)
    if not m:
        sys.exit("unexpected output of %s: %s" % (binary, out))
    return float(m.group(1)), float(m.group(2)), m.group(3)


def median(values):
    return sorted(values)[len(values) // 2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    print("cores %d, load average %s, median of %d runs" %
          (os.cpu_count(), " ".join("%.2f" % x for x in os.getloadavg()), args.repeat))
    print()
    print("| workload | before s | after s | after / before | BuDDy s | before MB | after MB | answers |")
    print("|---|---|---|---|---|---|---|---|")
    failed = False
    total = {"before": 0.0, "after": 0.0}
    for kind, n in WORKLOADS:
        times = {"before": [], "after": [], "buddy": []}
        mem = {"before": [], "after": []}
        answers = set()
        for _ in range(args.repeat):
            for side, binary, peer in (("before", args.before, "teld"), ("after", args.after, "teld"),
                                       ("buddy", args.after, "buddy")):
                cpu, mb, answer = run(binary, peer, kind, n)
                times[side].append(cpu)
                if side in mem:
                    mem[side].append(mb)
                answers.add(answer)
        agree = len(answers) == 1
        failed = failed or not agree
        b, a = median(times["before"]), median(times["after"])
        total["before"] += b
        total["after"] += a
        name = "%d queens" % n if kind == "queens" else "%d×%d multiplier" % (n, n)
        print("| %s | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f | %s |" %
              (name, b, a, a / max(b, 1e-3), median(times["buddy"]), median(mem["before"]), median(mem["after"]),
               "agree" if agree else "DIFFER"), flush=True)
    print("| total | %.2f | %.2f | %.2f | | | | |" %
          (total["before"], total["after"], total["after"] / max(total["before"], 1e-3)))
    print()
    print("load average at the end %s" % " ".join("%.2f" % x for x in os.getloadavg()))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
