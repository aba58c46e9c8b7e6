#!/usr/bin/env python3
"""Deterministic generator of the SAT benchmark set.

Writes DIMACS files into the given directory: random 3-SAT near the
satisfiability threshold, pigeonhole problems, colourings of random graphs,
and miters of arithmetic circuits (adder and multiplier commutativity) as
bounded model checking produces them. The same seeds always give the same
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
    write(os.path.join(out, "addmiter-64.cnf"), *add_miter(64), expect="unsat")
    for w in (6, 7):
        write(os.path.join(out, "mulmiter-%d.cnf" % w), *mul_miter(w), expect="unsat")


if __name__ == "__main__":
    main()
