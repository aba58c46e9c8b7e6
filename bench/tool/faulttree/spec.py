#!/usr/bin/env python3
# The specifications of the fault-tree benchmark: n wires under a system
# contract, in one of the shapes below, or a chain of n one-step stages.
#
#   bench/tool/faulttree/spec.py SHAPE N > sys.qct
#
# parallel  y is the OR of the wires' outputs; wires G (i -> o), system
#           G (x -> y): one cut set, every wire.
# voter     y is the OR of every pair's AND (a 2-of-n voter); wires and
#           system as above: n cut sets of n - 1 wires.
# series    the wires in a row, y the last output; wires and system as
#           above: n cut sets of one wire.
# count     the 2-of-n voter written as a count, y := (case w0.o : 1;
#           TRUE : 0; esac) + ... >= 2; wires G (o <-> i), system
#           G (y <-> x): one cut set per pair of wires, n (n - 1) / 2.
# chain     n stages G (i -> X o) in a row under G (req -> X^n ack).
import sys


def chain(n):
    xs = " X" * n
    subs = "\n".join(f"  SUB s{k} : Stage;" for k in range(1, n + 1))
    links = "\n".join(f"  CONNECTION s{k}.i := s{k - 1}.o;" for k in range(2, n + 1))
    refs = ", ".join(f"s{k}.step" for k in range(1, n + 1))
    return f"""COMPONENT Pipeline system
INTERFACE
  INPUT PORT req : boolean;
  OUTPUT PORT ack : boolean;
  CONTRACT delivery
    assume : TRUE;
    guarantee : G (req ->{xs} ack);
REFINEMENT
{subs}
  CONNECTION s1.i := req;
{links}
  CONNECTION ack := s{n}.o;
  CONTRACT delivery REFINEDBY {refs};

COMPONENT Stage
INTERFACE
  INPUT PORT i : boolean;
  OUTPUT PORT o : boolean;
  CONTRACT step
    assume : TRUE;
    guarantee : G (i -> X o);
"""


def wires(shape, n):
    subs = []
    for k in range(n):
        subs.append(f"  SUB w{k} : Wire;")
        if shape == "series" and k > 0:
            subs.append(f"  CONNECTION w{k}.i := w{k - 1}.o;")
        else:
            subs.append(f"  CONNECTION w{k}.i := x;")
    if shape == "parallel":
        y = " | ".join(f"w{k}.o" for k in range(n))
    elif shape == "voter":
        y = " | ".join(f"(w{i}.o & w{j}.o)" for i in range(n) for j in range(i + 1, n))
    elif shape == "count":
        y = " + ".join(f"(case w{k}.o : 1; TRUE : 0; esac)" for k in range(n)) + " >= 2"
    else:
        y = f"w{n - 1}.o"
    system, wire = ("y <-> x", "o <-> i") if shape == "count" else ("x -> y", "i -> o")
    refs = ", ".join(f"w{k}.d" for k in range(n))
    body = "\n".join(subs)
    return f"""COMPONENT Sys system
INTERFACE
  INPUT PORT x : boolean;
  OUTPUT PORT y : boolean;
  CONTRACT c
    assume : TRUE;
    guarantee : G ({system});
REFINEMENT
{body}
  CONNECTION y := {y};
  CONTRACT c REFINEDBY {refs};

COMPONENT Wire
INTERFACE
  INPUT PORT i : boolean;
  OUTPUT PORT o : boolean;
  CONTRACT d
    assume : TRUE;
    guarantee : G ({wire});
"""


def main():
    shapes = ("parallel", "voter", "series", "count", "chain")
    if len(sys.argv) != 3 or sys.argv[1] not in shapes or not sys.argv[2].isdigit() or int(sys.argv[2]) < 2:
        sys.exit(f"usage: spec.py {{{'|'.join(shapes)}}} N (N >= 2)")
    shape, n = sys.argv[1], int(sys.argv[2])
    sys.stdout.write(chain(n) if shape == "chain" else wires(shape, n))


if __name__ == "__main__":
    main()
