#!/bin/sh
# The IC3 invariant drivers (bench_ic3_driver: each AIGER file read as the
# model and its invariant checked, reading included; the SMT IC3 driver
# over the SMT encoding, or with --aig the AIG IC3 driver over the boolean
# machine) against berkeley-abc's pdr (one process per file, reading
# included) on the same binary AIGER circuits of bench/aig/gen_ic3.py, in
# the same run. Prints per file both CPU times and the verdicts; the
# figure is teld's total over abc's. A verdict that differs fails the run.
#
#   bench/extension/core/ic3/run.sh [bench_ic3_driver-binary] [--mode N | --aig]
#
# Without a binary it is built in a Release tree in build/bench-ic3-driver.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
bin=$("$root/bench/bench_binary.sh" bench_ic3_driver bench-ic3-driver "${1:-}")
[ "$bin" = "${1:-}" ] && shift
mode="-m 1"
while [ $# -gt 0 ]; do
  case "$1" in
    --mode) mode="-m $2"; shift 2 ;;
    --aig) mode="-aig"; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/aig/gen_ic3.py" "$work" >/dev/null
python3 - "$bin" "$work" "$mode" <<'PY'
import glob
import os
import resource
import subprocess
import sys

bin, work, mode = sys.argv[1], sys.argv[2], sys.argv[3].split()
files = sorted(glob.glob(os.path.join(work, "*.aig")))


def cpu(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), out


def abc_verdict(text):
    if "Property proved" in text:
        return "holds"
    if "was asserted" in text:
        return "fails"
    return "unknown"


teld_total = abc_total = 0.0
differ = 0
print("%-14s %8s %8s  %-8s %-8s" % ("file", "teld s", "abc s", "teld", "abc"))
for f in files:
    _, out = cpu([bin] + mode + [f])
    name, verdict, seconds = out.split()
    t = float(seconds)
    a, text = cpu(["berkeley-abc", "-c", "read %s; pdr" % f])
    av = abc_verdict(text)
    teld_total += t
    abc_total += a
    print("%-14s %8.3f %8.3f  %-8s %-8s" % (os.path.basename(f), t, a, verdict, av))
    if verdict != av:
        differ += 1
        print("verdicts differ on %s" % os.path.basename(f), file=sys.stderr)
print("total %.3f s teld, %.3f s abc, ratio teld / abc %.2f" % (teld_total, abc_total, teld_total / abc_total))
sys.exit(1 if differ else 0)
PY
