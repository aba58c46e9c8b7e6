#!/usr/bin/env python3
"""Writes the specifications of the user-path benchmark that come in
families (chains, multipliers, counters, K-Zeno watches, fault-tree
architectures) into the directory given, one .qct file per member.

    gen.py DIR
"""
import os
import sys

# The chains and the fault-tree architectures are those of the fault-tree
# benchmark, written by its generator.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tool", "faulttree"))
from spec import chain, wires as faulttree  # noqa: E402


def multiplier(bits):
    # The sub-component multiplies its operands the other way round.
    word = f"unsigned word[{bits}]"
    return f"""COMPONENT Sys system
INTERFACE
  INPUT PORT a : {word};
  INPUT PORT b : {word};
  OUTPUT PORT o : {word};
  CONTRACT mul
    assume : TRUE;
    guarantee : G (o = a * b);
REFINEMENT
  SUB m : Mul;
  CONNECTION m.x := a;
  CONNECTION m.y := b;
  CONNECTION o := m.z;
  CONTRACT mul REFINEDBY m.mul;

COMPONENT Mul
INTERFACE
  INPUT PORT x : {word};
  INPUT PORT y : {word};
  OUTPUT PORT z : {word};
  CONTRACT mul
    assume : TRUE;
    guarantee : G (z = y * x);
"""


def counter(m):
    # A saturating counter: its only run counts from 0 to m and stays.
    return f"""COMPONENT Counter system
INTERFACE
  OUTPUT PORT x : 0..{m};
  CONTRACT c
    assume : TRUE;
    guarantee : x = 0 & G (x < {m} -> next(x) = x + 1) & G (x = {m} -> next(x) = x);
"""


def kzeno(n):
    # A watch whose clock never decreases and that raises l1 from now >= 5
    # on; each latch passes it on to the next one step later. The system
    # promises that the last latch is raised at some point, which holds
    # over the runs in which now diverges.
    ports = "\n".join(f"  OUTPUT PORT l{k} : boolean;" for k in range(1, n + 1))
    links = "\n".join(f"  CONNECTION l{k} := w.l{k};" for k in range(1, n + 1))
    shifts = "".join(f" & G (l{k - 1} -> next(l{k}))" for k in range(2, n + 1))
    return f"""COMPONENT Sys system
INTERFACE
  OUTPUT PORT now : real;
{ports}
  CONTRACT rings
    assume : TRUE;
    guarantee : F l{n};
REFINEMENT
  SUB w : Watch;
  CONNECTION now := w.now;
{links}
  CONTRACT rings REFINEDBY w.late;

COMPONENT Watch
INTERFACE
  OUTPUT PORT now : real;
{ports}
  CONTRACT late
    assume : TRUE;
    guarantee : now = 0 & G (next(now) >= now) & G (now >= 5 -> l1){shifts};
"""


def main():
    out = sys.argv[1]
    files = {}
    for n in (8, 24, 48, 64, 95, 128, 256):
        files[f"chain{n}.qct"] = chain(n)
    for bits in (6, 8):
        files[f"mul{bits}.qct"] = multiplier(bits)
    files["counter255.qct"] = counter(255)
    for n in (1, 64):
        files[f"kzeno{n}.qct"] = kzeno(n)
    for shape, n in (("parallel", 64), ("voter", 32), ("series", 64), ("series", 32)):
        files[f"ft-{shape}{n}.qct"] = faulttree(shape, n)
    files["ft-chain8.qct"] = chain(8)
    for n in (64, 96, 128):
        files[f"ft-count{n}.qct"] = faulttree("count", n)
    for name, text in files.items():
        with open(os.path.join(out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
