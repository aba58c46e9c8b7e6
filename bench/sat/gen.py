#!/usr/bin/env python3
"""Deterministic generator of the SAT benchmark set.

Writes DIMACS files into the given directory: random 3-SAT near the
satisfiability threshold, pigeonhole problems, colourings of random graphs
near their threshold, Tseitin parity formulas over random 4-regular graphs,
factoring of numbers through a multiplier circuit, and miters of arithmetic
circuits (adder and multiplier commutativity) as bounded model checking
produces them. The same seeds always give the same
files. Each file's first comment line states the expected answer when it is
known ("c expect sat" / "c expect unsat").
"""
import os
import random
import sys


def write(path, nvars, clauses, expect=None):
    with open(path, "w") as f:
        if expect:
            f.write("c expect %s\n" % expect)
        f.write("p cnf %d %d\n" % (nvars, len(clauses)))
        for c in clauses:
            f.write(" ".join(map(str, c)) + " 0\n")


def random3sat(n, ratio, seed):
    rng = random.Random(seed)
    clauses = []
    for _ in range(int(n * ratio)):
        vs = rng.sample(range(1, n + 1), 3)
        clauses.append([v if rng.random() < 0.5 else -v for v in vs])
    return n, clauses


def pigeonhole(p, h):
    x = lambda i, j: i * h + j + 1
    clauses = [[x(i, j) for j in range(h)] for i in range(p)]
    for j in range(h):
        for i in range(p):
            for k in range(i + 1, p):
                clauses.append([-x(i, j), -x(k, j)])
    return p * h, clauses


def colouring(n, degree, k, seed):
    rng = random.Random(seed)
    edges = set()
    while len(edges) < n * degree // 2:
        a, b = rng.sample(range(n), 2)
        edges.add((min(a, b), max(a, b)))
    x = lambda v, c: v * k + c + 1
    clauses = []
    for v in range(n):
        clauses.append([x(v, c) for c in range(k)])
        for c in range(k):
            for d in range(c + 1, k):
                clauses.append([-x(v, c), -x(v, d)])
    for a, b in sorted(edges):
        for c in range(k):
            clauses.append([-x(a, c), -x(b, c)])
    return n * k, clauses


class Circuit:
    """Tseitin encoding of and/xor/or gates."""

    def __init__(self):
        self.n = 1  # variable 1 is constant true
        self.clauses = [[1]]

    def new(self):
        self.n += 1
        return self.n

    def and_(self, a, b):
        o = self.new()
        self.clauses += [[-o, a], [-o, b], [o, -a, -b]]
        return o

    def or_(self, a, b):
        return -self.and_(-a, -b)

    def xor(self, a, b):
        o = self.new()
        self.clauses += [[-o, a, b], [-o, -a, -b], [o, -a, b], [o, a, -b]]
        return o

    def add(self, xs, ys):
        carry, out = -1, []
        for a, b in zip(xs, ys):
            t = self.xor(a, b)
            out.append(self.xor(t, carry))
            carry = self.or_(self.and_(a, b), self.and_(t, carry))
        return out

    def mul(self, xs, ys):
        width = len(xs)
        acc = [-1] * width
        for i, b in enumerate(ys):
            row = [-1] * i + [self.and_(a, b) for a in xs[: width - i]]
            acc = self.add(acc, row)
        return acc

    def miter(self, us, vs):
        diffs = [self.xor(u, v) for u, v in zip(us, vs)]
        self.clauses.append(diffs)


    def mul_full(self, xs, ys):
        """The whole 2w-bit product, by shifted partial products."""
        width = len(xs) + len(ys)
        acc = None
        for i, b in enumerate(ys):
            row = [-1] * i + [self.and_(a, b) for a in xs] + [-1] * (width - i - len(xs))
            acc = row if acc is None else self.add(acc, row)
        return acc


def regular_graph(n, degree, rng):
    """A random simple degree-regular graph (pairing model, retried)."""
    while True:
        stubs = [v for v in range(n) for _ in range(degree)]
        rng.shuffle(stubs)
        edges = set()
        ok = True
        for i in range(0, len(stubs), 2):
            a, b = sorted((stubs[i], stubs[i + 1]))
            if a == b or (a, b) in edges:
                ok = False
                break
            edges.add((a, b))
        if ok:
            return sorted(edges)


def parity(n, degree, seed, odd=True):
    """Tseitin formula: one variable per edge, and at every vertex the xor of
    its edges equals the vertex's charge; an odd total charge over a
    connected graph makes it unsatisfiable (hard for resolution)."""
    rng = random.Random(seed)
    edges = regular_graph(n, degree, rng)
    incident = [[] for _ in range(n)]
    for e, (a, b) in enumerate(edges):
        incident[a].append(e + 1)
        incident[b].append(e + 1)
    charge = [0] * n
    charge[rng.randrange(n)] = 1 if odd else 0
    clauses = []
    for v in range(n):
        vs = incident[v]
        for bits in range(1 << len(vs)):
            # Forbid every assignment of the wrong parity.
            if bin(bits).count("1") % 2 != charge[v]:
                clauses.append([-x if bits >> i & 1 else x for i, x in enumerate(vs)])
    return len(edges), clauses


def factoring(number, width):
    """x * y = number with x and y of width bits, neither of them 1:
    satisfiable exactly when the number has such a factorisation."""
    c = Circuit()
    xs = [c.new() for _ in range(width)]
    ys = [c.new() for _ in range(width)]
    product = c.mul_full(xs, ys)
    for i, bit in enumerate(product):
        c.clauses.append([bit if number >> i & 1 else -bit])
    c.clauses.append(xs[1:])
    c.clauses.append(ys[1:])
    return c.n, c.clauses


def mul_miter(width):
    c = Circuit()
    xs = [c.new() for _ in range(width)]
    ys = [c.new() for _ in range(width)]
    c.miter(c.mul(xs, ys), c.mul(ys, xs))
    return c.n, c.clauses


def add_miter(width):
    c = Circuit()
    xs = [c.new() for _ in range(width)]
    ys = [c.new() for _ in range(width)]
    zs = [c.new() for _ in range(width)]
    c.miter(c.add(c.add(xs, ys), zs), c.add(xs, c.add(ys, zs)))
    return c.n, c.clauses


# Tseitin instances (vertices, seed) and factoring instances (number, width
# of each factor, answer): a product of two primes or a prime.
PARITY = ((22, 2), (24, 3), (26, 4), (28, 5))
FACTOR = ((49157 * 49261, 16, "sat"), (2421523051, 16, "unsat"),
          (98317 * 98419, 17, "sat"), (9676260829, 17, "unsat"))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for n, seeds in ((200, range(4)), (225, range(4)), (250, range(4))):
        for s in seeds:
            write(os.path.join(out, "rand3-%d-%d.cnf" % (n, s)), *random3sat(n, 4.26, 1000 * n + s))
    for p in (8, 9):
        write(os.path.join(out, "php-%d-%d.cnf" % (p, p - 1)), *pigeonhole(p, p - 1), expect="unsat")
    for s in range(3):
        write(os.path.join(out, "col3-150-%d.cnf" % s), *colouring(150, 4.4, 3, s))
    write(os.path.join(out, "col4-60.cnf"), *colouring(60, 8.8, 4, 7))
    for n, degree in ((500, 4.5), (800, 4.4)):
        write(os.path.join(out, "col3-%d-0.cnf" % n), *colouring(n, degree, 3, 0))
    write(os.path.join(out, "addmiter-64.cnf"), *add_miter(64), expect="unsat")
    for w in (6, 7, 8):
        write(os.path.join(out, "mulmiter-%d.cnf" % w), *mul_miter(w), expect="unsat")
    for n, s in PARITY:
        write(os.path.join(out, "parity-%d-%d.cnf" % (n, s)), *parity(n, 4, s), expect="unsat")
    for number, width, expect in FACTOR:
        write(os.path.join(out, "factor-%d.cnf" % number), *factoring(number, width), expect=expect)


if __name__ == "__main__":
    main()
