#!/bin/sh
# Growth of timed consistency checks with the size of the guarantee: for
# each family and size it writes the guarantee, runs the consistency check
# under -teld-timed once and prints the CPU seconds, the ratio to the
# previous size and the check's last line. With --old BINARY the same
# checks run on a second teld too, beside the first.
#
#   bench/extension/core/time/sizes.sh [teld-binary] [--old BINARY] [family...]
#
# Families: shared (n conjuncts G (r[i] -> F [0, 3] ack): one bounded
# subformula for all), bounds (G (req -> F [0, i + 1] ack): one target, n
# bounds), targets (G (req -> F [0, 3] a[i]): n targets, each with its own
# clock), tilde (X~ nested n deep), bounded (F [0, 3] nested n deep; the
# last size of each nesting family is one level past the limit).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
given=""
if [ $# -gt 0 ] && [ -x "$1" ]; then given=$1; shift; fi
bin=$(sh "$root/bench/bench_binary.sh" teld bench-timed $given)
old=""
if [ $# -gt 1 ] && [ "$1" = "--old" ]; then old=$2; shift 2; fi
families=${*:-shared bounds targets tilde bounded}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$bin" "$work" "$old" $families <<'PY'
import os
import resource
import subprocess
import sys

bin, work, old = sys.argv[1:4]
families = sys.argv[4:]


def spec(inputs, outputs, guarantee):
    return ("COMPONENT Sys system\nINTERFACE\n" + "".join(f"  INPUT PORT {p};\n" for p in inputs) +
            "".join(f"  OUTPUT PORT {p};\n" for p in outputs) +
            f"  CONTRACT c\n    assume : TRUE;\n    guarantee : {guarantee};\n")


def nest(op, n):
    f = "ack"
    for _ in range(n):
        f = f"{op} ({f})"
    return f"G (req -> {f})"


series = {
    "shared": ([10, 25, 50, 200, 400], lambda n: spec(
        [f"r : array 0..{n - 1} of boolean"], ["ack : boolean"],
        " & ".join(f"G (r[{i}] -> F [0, 3] ack)" for i in range(n)))),
    "bounds": ([10, 25, 50, 100, 200], lambda n: spec(
        ["req : boolean"], ["ack : boolean"], " & ".join(f"G (req -> F [0, {i + 1}] ack)" for i in range(n)))),
    "targets": ([10, 20, 40, 80], lambda n: spec(
        ["req : boolean"], [f"a : array 0..{n - 1} of boolean"],
        " & ".join(f"G (req -> F [0, 3] a[{i}])" for i in range(n)))),
    "tilde": ([8, 12, 14, 16, 17], lambda n: spec(["req : boolean"], ["ack : boolean"], nest("X~", n))),
    "bounded": ([1, 2, 3, 4, 5], lambda n: spec(["req : boolean"], ["ack : boolean"], nest("F [0, 3]", n))),
}


def run(binary, path):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run([binary, "-quiet", "-teld-timed"], input=f"teld_check_consistency -i {path}\nquit\n",
                          capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    lines = [l.replace("teld > ", "").strip() for l in (done.stdout + done.stderr).splitlines()]
    # The command's closing error line says less than the refusal before it.
    lines = [l for l in lines if l and not l.startswith("Error: a problem occured")]
    t = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
    return t, (lines[-1] if lines else "")[:90]


head = "| family | n | CPU s | ratio to previous |"
if old:
    head += " old CPU s | old / new |"
print(head + " last line |")
print("|" + "---|" * head.count("|"))
for family in families:
    sizes, make = series[family]
    prev = None
    for n in sizes:
        path = os.path.join(work, f"{family}{n}.qct")
        with open(path, "w") as f:
            f.write(make(n))
        t, last = run(bin, path)
        ratio = f"{t / prev:.2f}" if prev else "-"
        row = f"| {family} | {n} | {t:.2f} | {ratio} |"
        if old:
            t_old, _ = run(old, path)
            row += f" {t_old:.2f} | {t_old / t:.2f} |"
        print(row + f" {last} |", flush=True)
        prev = t
PY
