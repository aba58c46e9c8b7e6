#!/bin/sh
# Timed refinement checks of a pipeline of stages, each answering its input
# within two time units (G (i -> F [0, 2] o)), against a parent that asks
# the sum of the stages' bounds: the default engine per stage count, and
# SMT BMC of two stages against G (req -> F [0, 4] ack) per bound k. Both
# hold, so every check runs to its proof or to its bound. Prints the CPU
# seconds of teld per case and the verdict lines; with --z3 DIR, beside each
# k the CPU seconds of z3 on DIR/kK.smt2 (the solver calls of the same
# unrolling written as SMT-LIB 2, see RESULTS.md) and the ratio. With --old
# BINARY the same cases run on a second teld too, for a before/after ratio.
# A verdict that differs between the builds fails the run.
#
#   bench/extension/core/time/run.sh [teld-binary] [--old BINARY] [--z3 DIR]
#       [--stages "1 2 3"] [--ks "10 15 20"]
#
# Without a binary teld is built in a Release tree in build/bench-timed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
given=""
if [ $# -gt 0 ] && [ -x "$1" ]; then given=$1; shift; fi
bin=$(sh "$root/bench/bench_binary.sh" teld bench-timed $given)
old="" z3dir="" stages="1 2 3" ks="10 15 20 25 30"
while [ $# -gt 0 ]; do
  case "$1" in
    --old) old=$2; shift 2 ;;
    --z3) z3dir=$2; shift 2 ;;
    --stages) stages=$2; shift 2 ;;
    --ks) ks=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$bin" "$work" "$old" "$z3dir" "$stages" "$ks" <<'PY'
import os
import resource
import subprocess
import sys

bin, work, old, z3dir = sys.argv[1:5]
stages = [int(s) for s in sys.argv[5].split()]
ks = [int(k) for k in sys.argv[6].split()]


def pipeline(n, parent_bound):
    subs = "".join(f"  SUB s{k} : Stage;\n" for k in range(1, n + 1))
    links = "  CONNECTION s1.i := req;\n" + "".join(
        f"  CONNECTION s{k}.i := s{k - 1}.o;\n" for k in range(2, n + 1))
    steps = ", ".join(f"s{k}.step" for k in range(1, n + 1))
    return (f"COMPONENT Pipe system\nINTERFACE\n  INPUT PORT req : boolean;\n"
            f"  OUTPUT PORT ack : boolean;\n  CONTRACT c\n    assume : TRUE;\n"
            f"    guarantee : G (req -> F [0, {parent_bound}] ack);\nREFINEMENT\n"
            f"{subs}{links}  CONNECTION ack := s{n}.o;\n"
            f"  CONTRACT c REFINEDBY {steps};\n\n"
            "COMPONENT Stage\nINTERFACE\n  INPUT PORT i : boolean;\n"
            "  OUTPUT PORT o : boolean;\n  CONTRACT step\n    assume : TRUE;\n"
            "    guarantee : G (i -> F [0, 2] o);\n")


def cpu(cmd, stdin=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(cmd, input=stdin, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime), out


def teld(binary, spec, options):
    path = os.path.join(work, spec[0])
    with open(path, "w") as f:
        f.write(spec[1])
    script = f"teld_check_refinement -i {path} {options}\nquit\n"
    t, out = cpu([binary, "-quiet", "-teld-timed"], script)
    verdicts = [line.split("...")[-1].strip() for line in out.splitlines() if "Checking the correct" in line]
    return t, verdicts


cases = [(f"{n} stages, default engine", (f"p{n}.qct", pipeline(n, 2 * n)), "", None) for n in stages]
cases += [(f"2 stages, bmc -k {k}", ("b2.qct", pipeline(2, 4)), f"-a bmc -k {k}", k) for k in ks]
head = "| case | teld s |"
if old:
    head += " old s | old / teld |"
if z3dir:
    head += " z3 s | teld / z3 |"
print(head + " verdicts |")
print("|" + "---|" * (head.count("|") ))
failed = False
for name, spec, options, k in cases:
    t, verdicts = teld(bin, spec, options)
    row = f"| {name} | {t:.2f} |"
    if old:
        t_old, v_old = teld(old, spec, options)
        failed = failed or v_old != verdicts
        row += f" {t_old:.2f} | {t_old / t:.2f} |"
    if z3dir:
        dump = os.path.join(z3dir, f"k{k}.smt2") if k is not None else None
        if dump and os.path.exists(dump):
            with open(dump) as f:
                text = "".join(l for l in f if not l.startswith("(set-option"))
            t_z3, out = cpu(["z3", "-in"], text)
            answers = set(out.split())
            failed = failed or answers != {"unsat"}
            row += f" {t_z3:.2f} | {t / t_z3:.2f} |"
        else:
            row += " | |"
    print(row + " " + ", ".join(verdicts) + " |", flush=True)
sys.exit(1 if failed else 0)
PY
