#!/usr/bin/env python3
"""Contract refinements that a new user writes, each as a QCT specification
with a teld script that checks it with "-a ic3", and the same question as an
AIGER safety circuit for berkeley-abc's pdr.

  chain N   a system G (req -> X^N ack) refined by N one-step stages
            G (i -> X o) in a row;
  product M a system G (o = a * b) over 0..M refined by a stage that
            computes G (o = b * a).

Both refinements hold. The circuit reads the ports as inputs at every step,
keeps in latches what the contracts look back on (the previous values and
a delay line of req), an `ok` latch of the sub-contracts met so far, and is
bad where they are met and the system's guarantee is not.

  gen_contracts.py DIR   writes chain-N.{qct,teld,aig} and product-M.{...}
"""
import os
import sys


class Aig:
    """An and-inverter graph written as ASCII AIGER."""

    def __init__(self):
        self.inputs, self.latches, self.ands, self.var = [], [], [], 0

    def fresh(self):
        self.var += 1
        return 2 * self.var

    def input(self):
        lit = self.fresh()
        self.inputs.append(lit)
        return lit

    def latch(self):
        lit = self.fresh()
        self.latches.append([lit, 0])
        return lit

    def land(self, a, b):
        if a == 0 or b == 0:
            return 0
        if a == 1:
            return b
        if b == 1:
            return a
        lit = self.fresh()
        self.ands.append((lit, a, b))
        return lit

    def lor(self, a, b):
        return self.land(a ^ 1, b ^ 1) ^ 1

    def xor(self, a, b):
        return self.lor(self.land(a, b ^ 1), self.land(a ^ 1, b))

    def implies(self, a, b):
        return self.lor(a ^ 1, b)

    def binary(self, bad):
        """Binary AIGER: inputs, latches, then the gates in the order made."""
        order = self.inputs + [l for l, _ in self.latches] + [l for l, _, _ in self.ands]
        index = {lit: 2 * (k + 1) for k, lit in enumerate(order)}

        def lit(x):
            return x if x < 2 else index[x & ~1] | (x & 1)

        head = f"aig {len(order)} {len(self.inputs)} {len(self.latches)} 1 {len(self.ands)}\n"
        body = "".join(f"{lit(n)}\n" for _, n in self.latches) + f"{lit(bad)}\n"
        out = bytearray((head + body).encode())
        for l, a, b in self.ands:
            lhs, r0, r1 = lit(l), lit(a), lit(b)
            r0, r1 = max(r0, r1), min(r0, r1)
            for delta in (lhs - r0, r0 - r1):
                while delta >= 0x80:
                    out.append(0x80 | (delta & 0x7F))
                    delta >>= 7
                out.append(delta)
        return bytes(out)


def safety(aig, constraints, holds):
    """Bad where every step so far met the constraints and holds fails."""
    # The latch holds "not ok", so that it starts as ok.
    failed = aig.latch()
    entry = aig.latches[-1]
    now = failed ^ 1
    for c in constraints:
        now = aig.land(now, c)
    entry[1] = now ^ 1
    return aig.land(now, holds ^ 1)


def chain(n):
    stages = "\n".join(f"  SUB s{k} : Stage;" for k in range(n))
    wires = "\n".join([f"  CONNECTION s0.i := req;"] + [f"  CONNECTION s{k}.i := s{k - 1}.o;" for k in range(1, n)])
    qct = f"""COMPONENT System system
INTERFACE
  INPUT PORT req : boolean;
  OUTPUT PORT ack : boolean;
  CONTRACT delivery
    assume : TRUE;
    guarantee : G (req -> {"X " * n}ack);
REFINEMENT
{stages}
{wires}
  CONNECTION ack := s{n - 1}.o;
  CONTRACT delivery REFINEDBY {", ".join(f"s{k}.step" for k in range(n))};

COMPONENT Stage
INTERFACE
  INPUT PORT i : boolean;
  OUTPUT PORT o : boolean;
  CONTRACT step
    assume : TRUE;
    guarantee : G (i -> X o);
"""
    aig = Aig()
    req = aig.input()
    outs = [aig.input() for _ in range(n)]
    # The previous step's values, and req 1..n steps back (false before the
    # run began).
    prev = []
    for lit in [req] + outs:
        p = aig.latch()
        aig.latches[-1][1] = lit
        prev.append(p)
    delay = req
    for _ in range(n):
        d = aig.latch()
        aig.latches[-1][1] = delay
        delay = d
    steps = [aig.implies(prev[k], outs[k]) for k in range(n)]
    return qct, aig.binary(safety(aig, steps, aig.implies(delay, outs[-1])))


def bits_of(m):
    return max(1, m.bit_length())


def multiply(aig, x, y):
    """The product of two little-endian words, as wide as both."""
    width = len(x) + len(y)
    acc = [0] * width
    for j, yb in enumerate(y):
        carry = 0
        for i in range(width - j):
            add = aig.land(x[i], yb) if i < len(x) else 0
            s = aig.xor(aig.xor(acc[i + j], add), carry)
            carry = aig.lor(aig.land(acc[i + j], add), aig.land(carry, aig.xor(acc[i + j], add)))
            acc[i + j] = s
    return acc


def at_most(aig, x, m):
    """Whether the little-endian word x is at most the constant m."""
    le = 1
    for i, b in enumerate(x):
        le = aig.land(b ^ 1, le) if (m >> i) & 1 == 0 else aig.lor(b ^ 1, le)
    return le


def equal(aig, x, y):
    eq = 1
    for a, b in zip(x, y):
        eq = aig.land(eq, aig.xor(a, b) ^ 1)
    return eq


def product(m):
    top = m * m
    port = f"0..{m}"
    qct = f"""COMPONENT System system
INTERFACE
  INPUT PORT a : {port};
  INPUT PORT b : {port};
  OUTPUT PORT o : 0..{top};
  CONTRACT c
    assume : TRUE;
    guarantee : G (o = a * b);
REFINEMENT
  SUB s : Mul;
  CONNECTION s.a := a;
  CONNECTION s.b := b;
  CONNECTION o := s.o;
  CONTRACT c REFINEDBY s.d;

COMPONENT Mul
INTERFACE
  INPUT PORT a : {port};
  INPUT PORT b : {port};
  OUTPUT PORT o : 0..{top};
  CONTRACT d
    assume : TRUE;
    guarantee : G (o = b * a);
"""
    aig = Aig()
    a = [aig.input() for _ in range(bits_of(m))]
    b = [aig.input() for _ in range(bits_of(m))]
    o = [aig.input() for _ in range(bits_of(top))]
    ranges = [at_most(aig, a, m), at_most(aig, b, m), at_most(aig, o, top)]
    ab = multiply(aig, a, b)
    ba = multiply(aig, b, a)
    ow = o + [0] * (len(ab) - len(o))
    return qct, aig.binary(safety(aig, ranges + [equal(aig, ow, ba)], equal(aig, ow, ab)))


def main():
    out = sys.argv[1]
    cases = [(f"chain-{n}", chain(n)) for n in range(8, 21)]
    cases += [(f"product-{m}", product(m)) for m in (15, 31, 63)]
    for name, (qct, aig) in cases:
        with open(os.path.join(out, name + ".qct"), "w") as f:
            f.write(qct)
        with open(os.path.join(out, name + ".teld"), "w") as f:
            f.write(f"teld_check_refinement -i {name}.qct -a ic3\nquit\n")
        with open(os.path.join(out, name + ".aig"), "wb") as f:
            f.write(aig)
        print(name)


if __name__ == "__main__":
    main()
