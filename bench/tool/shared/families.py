#!/usr/bin/env python3
"""The specifications of the shared-operand benchmark: small files whose
formulas read an operand, or a DEFINE, more than once at each level.

    bench/tool/shared/families.py FAMILY N > sys.qct

Most families are a system and one sub-component with the same contract,
refined by it, over ports p, q, a (boolean) and n (0..7):

abs      G (n = abs(abs(... abs(n))))          N levels of abs
max      G (n = max(n, max(n, ... n)))         N levels of max (min alike)
absdef   d_i := abs(d_{i-1}), G (n = d_N)      N chained DEFINEs
mux      d_i := (d_{i-1} & p) | (!d_{i-1} & q), G (a <-> d_N)
nextdef  d_i := d_{i-1} | X d_{i-1}, G (a <-> d_N)
atnext   G (a at next (a at next (... a)))     N levels
xor      G (X a xor (X a xor ... X a))         N levels
iff      G (a <-> (q <-> (p <-> ... p)))       N levels over two ports
fg       F G F G ... a                         N operators
The others are one system component:
ports    G (p0 -> b) beside N input ports it does not read
defines  N DEFINEs d_i := d_{i-1} & p, G (d_{N-1} -> b)
nested   N components, each refined by the next, G (i -> o)
relays   the relay chain of the parametric refinement, n : 1..N
"""
import os
import sys


def refined(ports, defines, guarantee):
    def comp(name, system):
        return f"""COMPONENT {name}{' system' if system else ''}
INTERFACE
{ports}
{defines}
  CONTRACT c
    assume : TRUE;
    guarantee : {guarantee};
"""
    return comp("Sys", True) + """REFINEMENT
  SUB s : Sub;
  CONNECTION s.p := p;
  CONNECTION s.q := q;
  CONNECTION a := s.a;
  CONNECTION n := s.n;
  CONTRACT c REFINEDBY s.c;

""" + comp("Sub", False)


def nest(k, make, leaf):
    e = leaf
    for _ in range(k):
        e = make(e)
    return e


def chain(k, first, link):
    return "\n".join([f"  DEFINE d0 := {first};"] + [f"  DEFINE d{i} := {link(f'd{i - 1}')};" for i in range(1, k + 1)])


def spec(family, n):
    ports = "  INPUT PORT p : boolean;\n  INPUT PORT q : boolean;\n  OUTPUT PORT a : boolean;\n  OUTPUT PORT n : 0..7;"
    if family in ("abs", "max", "min"):
        make = (lambda e: f"abs({e})") if family == "abs" else (lambda e: f"{family}(n, {e})")
        return refined(ports, "", f"G (n = {nest(n, make, 'n')})")
    if family == "absdef":
        return refined(ports, chain(n, "n", lambda d: f"abs({d})"), f"G (n = d{n})")
    if family == "mux":
        return refined(ports, chain(n, "p", lambda d: f"({d} & p) | (!{d} & q)"), f"G (a <-> d{n})")
    if family == "nextdef":
        return refined(ports, chain(n, "p", lambda d: f"{d} | X {d}"), f"G (a <-> d{n})")
    if family == "atnext":
        return refined(ports, "", f"G ({nest(n, lambda e: f'a at next ({e})', 'a')})")
    if family == "xor":
        return refined(ports, "", f"G ({nest(n, lambda e: f'X a xor ({e})', 'X a')})")
    if family == "iff":
        e = "p"
        for k in range(n):
            e = f"({'q' if k % 2 == 0 else 'p'} <-> {e})"
        return refined(ports, "", f"G (a <-> {e})")
    if family == "fg":
        return refined(ports, "", " ".join("F" if k % 2 == 0 else "G" for k in range(n)) + " a")
    if family == "ports":
        inputs = "\n".join(f"  INPUT PORT p{i} : boolean;" for i in range(n))
        return f"""COMPONENT Sys system
INTERFACE
{inputs}
  OUTPUT PORT b : boolean;
  CONTRACT c
    assume : TRUE;
    guarantee : G (p0 -> b);
"""
    if family == "defines":
        return f"""COMPONENT Sys system
INTERFACE
  INPUT PORT p : boolean;
  OUTPUT PORT b : boolean;
{chain(n - 1, 'p', lambda d: f'{d} & p')}
  CONTRACT c
    assume : TRUE;
    guarantee : G (d{n - 1} -> b);
"""
    if family == "nested":
        parts = []
        for i in range(n):
            below = "" if i == n - 1 else f"""REFINEMENT
  SUB s : C{i + 1};
  CONNECTION s.i := i;
  CONNECTION o := s.o;
  CONTRACT c REFINEDBY s.c;
"""
            parts.append(f"""COMPONENT C{i}{' system' if i == 0 else ''}
INTERFACE
  INPUT PORT i : boolean;
  OUTPUT PORT o : boolean;
  CONTRACT c
    assume : TRUE;
    guarantee : G (i -> o);
{below}""")
        return "\n".join(parts)
    if family == "relays":
        # The relay chain of the user-path benchmark, n up to N.
        shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "user-path", "specs", "relays.qct")
        with open(shipped) as f:
            return f.read().replace("PARAMETER n : 1..4;", f"PARAMETER n : 1..{n};")
    raise SystemExit(f"unknown family {family}")


if __name__ == "__main__":
    sys.stdout.write(spec(sys.argv[1], int(sys.argv[2])))
