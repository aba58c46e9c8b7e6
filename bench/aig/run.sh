#!/bin/sh
# Builds the AND nodes of a large generated AIGER circuit (bench/aig/gen.py,
# a million gates) with the AIG engines' loader, and the same circuit with
# berkeley-abc's `read; strash` (scripts/deps.sh), each in one run; prints
# both CPU times (best of N runs, reading included), the node counts, and
# teld's time ratio to ABC.
#
#   bench/aig/run.sh [bench_aig_load-binary] [--repeat N] [--ands N]
#
# Without a binary it builds a Release tree in build/bench-aig.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

bin=$("$root/bench/bench_binary.sh" bench_aig_load bench-aig "${1:-}")
if [ "$bin" = "${1:-}" ]; then shift; fi
repeat=3
ands=1000000
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=$2; shift 2 ;;
    --ands) ands=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gen.py" "$work/big.aig" "$ands"
python3 - "$bin" "$work/big.aig" "$repeat" <<'PY'
import resource
import subprocess
import sys

bin, path, repeat = sys.argv[1], sys.argv[2], int(sys.argv[3])


def cpu(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), out


teld, abc = [], []
for _ in range(repeat):
    t, teld_out = cpu([bin, path])
    teld.append(t)
    t, abc_out = cpu(["berkeley-abc", "-c", f"read {path}; strash; print_stats"])
    abc.append(t)
ours = teld_out.split()
theirs = abc_out[abc_out.find("and ="):].split()
print(f"circuit: {path.rsplit('/', 1)[-1]}, teld built {ours[5]} AND nodes, ABC {theirs[2]}")
print(f"teld load: {min(teld):.3f} s CPU   ABC read+strash: {min(abc):.3f} s CPU   "
      f"ratio teld/ABC: {min(teld) / min(abc):.2f}")
PY
