#!/usr/bin/env python3
"""Runs tinsat and its peers (PicoSAT, CaDiCaL) on every DIMACS file of a
directory, checks that the answers agree with each other and with the
expected one ("c expect ..." first line), that every model satisfies its
clauses, and prints CPU times per instance, per family (the file name up to
its first dash or digit run) and in total, with tinsat's ratio to each peer;
then the conflicts each solver needed per family and its conflicts per CPU
second, which tell a longer search from a slower one.

    compare.py TINSAT CNF-DIR [--repeat N] [--timeout S] [--reference TINSAT2]
               [-- tinsat options]

With --repeat N every solver runs N times on each instance, interleaved so
that load on a shared machine falls on all of them alike; the least CPU
time of the N runs counts, and tinsat must give the same model and the
same conflict count every time (it is deterministic). Exits 1 on any
disagreement, wrong model or difference between tinsat's runs.

With --reference TINSAT2 another build of tinsat (an earlier commit, say)
runs beside the peers as "ref", on the same options, so that the ratio
tinsat / ref compares two builds within one run.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

PEERS = {
    "picosat": lambda path: ["picosat", "-v", path],
    "cadical": lambda path: ["cadical", path],
}

# How each solver reports its conflict count on standard output.
CONFLICTS = {
    "tinsat": re.compile(r"^conflicts\s*:\s*(\d+)", re.M),
    "picosat": re.compile(r"^c (\d+) conflicts$", re.M),
    "cadical": re.compile(r"^c conflicts:\s*(\d+)", re.M),
}
CONFLICTS["ref"] = CONFLICTS["tinsat"]


def read_cnf(path):
    expect, clauses = None, []
    with open(path) as f:
        for line in f:
            if line.startswith("c expect "):
                expect = line.split()[2]
            if not line.strip() or line[0] in "cp%":
                continue
            clauses.append([int(t) for t in line.split()[:-1]])
    return expect, clauses


def run(command, timeout, conflicts_pattern):
    """Runs a solver; returns (answer, model or None, CPU seconds, conflicts)."""
    with tempfile.TemporaryFile(mode="w+") as out:
        start = time.monotonic()
        proc = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        status, usage = None, None
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - start > timeout:
                proc.kill()
                _, status, usage = os.wait4(proc.pid, 0)
                return "timeout", None, usage.ru_utime + usage.ru_stime, 0
            time.sleep(0.002)
        proc.returncode = os.waitstatus_to_exitcode(status)
        cpu = usage.ru_utime + usage.ru_stime
        answer = {10: "sat", 20: "unsat"}.get(proc.returncode, "error %d" % proc.returncode)
        out.seek(0)
        text = out.read()
        model = None
        if answer == "sat":
            model = {}
            for line in text.splitlines():
                if line.startswith("v "):
                    for lit in map(int, line[2:].split()):
                        if lit:
                            model[abs(lit)] = lit > 0
        found = conflicts_pattern.search(text)
        return answer, model, cpu, int(found.group(1)) if found else 0


def satisfies(model, clauses):
    return all(any(model.get(abs(l), False) == (l > 0) for l in c) for c in clauses)


def family(name):
    return re.split(r"[-0-9]", name, maxsplit=1)[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tinsat")
    ap.add_argument("cnf_dir")
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=300.0)
    ap.add_argument("--reference", help="another tinsat build, run as the peer \"ref\"")
    ap.add_argument("extra", nargs="*")
    args = ap.parse_args()

    solvers = {"tinsat": lambda path: [args.tinsat, "-model", "-stats"] + args.extra + [path]}
    if args.reference:
        solvers["ref"] = lambda path: [args.reference, "-model", "-stats"] + args.extra + [path]
    for name, cmd in PEERS.items():
        if subprocess.run(["sh", "-c", "command -v " + name], capture_output=True).returncode == 0:
            solvers[name] = cmd
        else:
            print("note: %s is not installed; it is left out" % name)
    names = list(solvers)
    peers = names[1:]

    files = sorted(f for f in os.listdir(args.cnf_dir) if f.endswith(".cnf"))
    print("cores %d, load average %s" % (os.cpu_count(), " ".join("%.2f" % x for x in os.getloadavg())))
    head = "%-26s %-6s" % ("instance", "answer") + "".join(" %9s" % n for n in names)
    head += "".join(" %8s" % ("/" + p[:7]) for p in peers)
    print(head)
    fam_time, fam_conflicts, failures = {}, {}, 0
    for name in files:
        path = os.path.join(args.cnf_dir, name)
        expect, clauses = read_cnf(path)
        best, used, answers, runs, problems = {}, {}, {}, {}, []
        for _ in range(args.repeat):
            for s in names:
                answer, model, cpu, conflicts = run(solvers[s](path), args.timeout, CONFLICTS[s])
                if cpu < best.get(s, float("inf")):
                    best[s], used[s] = cpu, conflicts
                if answers.setdefault(s, answer) != answer:
                    problems.append("%s answered %s then %s" % (s, answers[s], answer))
                if s == "tinsat":
                    run_key = (conflicts, sorted(model.items()) if model else None)
                    if runs.setdefault(s, run_key) != run_key:
                        problems.append("tinsat's model or conflicts differ between runs")
                if model is not None and not satisfies(model, clauses):
                    problems.append("%s's model does not satisfy the clauses" % s)
        given = set(answers.values())
        if len(given) != 1 or not given <= {"sat", "unsat"}:
            problems.append("answers " + ", ".join("%s %s" % kv for kv in answers.items()))
        if expect and answers["tinsat"] != expect:
            problems.append("expected " + expect)
        fam = fam_time.setdefault(family(name), {s: 0.0 for s in names})
        fam_c = fam_conflicts.setdefault(family(name), {s: 0 for s in names})
        for s in names:
            fam[s] += best[s]
            fam_c[s] += used[s]
        line = "%-26s %-6s" % (name, answers["tinsat"]) + "".join(" %9.3f" % best[s] for s in names)
        line += "".join(" %8.2f" % (best["tinsat"] / max(best[p], 1e-3)) for p in peers)
        print(line + "".join("  " + p.upper() for p in problems), flush=True)
        failures += bool(problems)

    print()
    print("%-26s %-6s" % ("family", "") + "".join(" %9s" % n for n in names)
          + "".join(" %8s" % ("/" + p[:7]) for p in peers))
    total = {s: 0.0 for s in names}
    for fam, times in sorted(fam_time.items()):
        for s in names:
            total[s] += times[s]
        print("%-26s %-6s" % (fam, "") + "".join(" %9.3f" % times[s] for s in names)
              + "".join(" %8.2f" % (times["tinsat"] / max(times[p], 1e-3)) for p in peers))
    print("%-26s %-6d" % ("total", len(files)) + "".join(" %9.3f" % total[s] for s in names)
          + "".join(" %8.2f" % (total["tinsat"] / max(total[p], 1e-3)) for p in peers))
    print()
    print("%-26s %-6s" % ("conflicts (per CPU s)", "") + "".join(" %18s" % n for n in names))
    for fam, counts in sorted(fam_conflicts.items()):
        print("%-26s %-6s" % (fam, "") + "".join(
            " %9d (%6.0fk)" % (counts[s], counts[s] / max(fam_time[fam][s], 1e-3) / 1000) for s in names))
    print("load average after: %s" % " ".join("%.2f" % x for x in os.getloadavg()))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
