#!/bin/sh
# SAT solver benchmark: generates a fixed set of instances (bench/sat/gen.py),
# solves each with the stand-alone driver, checks every model and every
# known answer, and reports the time per instance and in total (wall clock
# and user CPU time of the solver).
#
#   bench/sat/run.sh [tinsat-binary] [extra driver options...]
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
  cmake --build "$root/build/bench-sat" --target tinsat -j4 >/dev/null
  bin=$root/build/bench-sat/bin/tinsat
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gen.py" "$work/cnf"

exec python3 - "$bin" "$work" "$@" <<'PY'
import os, resource, subprocess, sys, time
binary, work, extra = sys.argv[1], sys.argv[2], sys.argv[3:]
files = sorted(os.listdir(os.path.join(work, "cnf")))
total, total_cpu, failures = 0.0, 0.0, 0
print("%-22s %-8s %9s %9s" % ("instance", "answer", "seconds", "cpu"))
for name in files:
    path = os.path.join(work, "cnf", name)
    with open(path) as f:
        text = f.read()
    expect = None
    if text.startswith("c expect "):
        expect = text.split("\n", 1)[0].split()[2]
    clauses = [list(map(int, line.split()[:-1])) for line in text.splitlines()
               if line and line[0] not in "cp"]
    start = time.perf_counter()
    cpu_start = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
    run = subprocess.run([binary, "-model"] + extra + [path], capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    cpu = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - cpu_start
    total += elapsed
    total_cpu += cpu
    answer = {10: "sat", 20: "unsat"}.get(run.returncode, "error %d" % run.returncode)
    problem = ""
    if answer == "sat":
        value = {}
        for line in run.stdout.splitlines():
            if line.startswith("v "):
                for lit in map(int, line[2:].split()):
                    if lit:
                        value[abs(lit)] = lit > 0
        if not all(any(value.get(abs(l), False) == (l > 0) for l in c) for c in clauses):
            problem = "  MODEL DOES NOT SATISFY THE CLAUSES"
    if answer.startswith("error") or (expect and answer != expect):
        problem = problem or "  EXPECTED %s" % (expect or "an answer")
    failures += bool(problem)
    print("%-22s %-8s %9.3f %9.3f%s" % (name, answer, elapsed, cpu, problem))
print("%-22s %-8s %9.3f %9.3f" % ("total", len(files), total, total_cpu))
sys.exit(1 if failures else 0)
PY
