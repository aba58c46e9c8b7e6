#!/bin/sh
# AIGER in and out against berkeley-abc (scripts/deps.sh), in the same run
# on the same files, generated binary circuits (bench/aig/gen.py):
#  - read: a circuit of a million gates read by teld as the current model,
#    with its properties (bench_aig_rw IN -);
#  - read+write: a circuit of 100,000 gates read, its model built, and its
#    first invariant written back through the fast copy (bench_aig_rw IN
#    OUT); the gates written must be at least the file's.
# Both against ABC's `read; write_aiger` of the same file. Each figure is
# the best CPU time of N whole processes; the ratio is teld's over ABC's.
#
#   bench/extension/core/aig/run.sh [bench_aig_rw-binary] [--repeat N]
#                                   [--ands N] [--write-ands N]
#
# Without a binary it is built in a Release tree in build/bench-aig-rw.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
bin=$("$root/bench/bench_binary.sh" bench_aig_rw bench-aig-rw "${1:-}")
[ "$bin" = "${1:-}" ] && shift
repeat=3
ands=1000000
write_ands=100000
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=$2; shift 2 ;;
    --ands) ands=$2; shift 2 ;;
    --write-ands) write_ands=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/aig/gen.py" "$work/big.aig" "$ands"
python3 "$root/bench/aig/gen.py" "$work/mid.aig" "$write_ands"
python3 - "$bin" "$work" "$repeat" <<'PY'
import resource
import subprocess
import sys

bin, work, repeat = sys.argv[1], sys.argv[2], int(sys.argv[3])


def cpu(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), out


def gates(path):
    with open(path, "rb") as f:
        return int(f.readline().split()[5])


def run(what, src, out):
    teld, abc, phases = [], [], {}
    for _ in range(repeat):
        t, text = cpu([bin, src, out])
        teld.append(t)
        for line in text.split("\n"):
            w = line.split()
            if len(w) == 2:
                phases[w[0]] = min(phases.get(w[0], 1e9), float(w[1]))
        t, _ = cpu(["berkeley-abc", "-c", f"read {src}; write_aiger {work}/abc.aig"])
        abc.append(t)
    n = gates(src)
    line = f"{what}: {n} AND gates"
    if out != "-":
        assert gates(out) >= n, "teld wrote fewer gates than the file has"
        line += f"; teld wrote {gates(out)}, ABC {gates(f'{work}/abc.aig')}"
    print(line)
    print("  teld phases (best wall s): " + ", ".join(f"{k} {v:.3f}" for k, v in phases.items()))
    print(f"  teld: {min(teld):.3f} s CPU   ABC read+write_aiger: {min(abc):.3f} s CPU   "
          f"ratio teld/ABC: {min(teld) / min(abc):.1f}")


run("read", f"{work}/big.aig", "-")
run("read+write", f"{work}/mid.aig", f"{work}/teld.aig")
PY
