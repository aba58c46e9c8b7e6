#!/usr/bin/env python3
"""Writes the binary AIGER circuits of the engine benchmark (bench/aig/run.sh).

    gen_ic3.py DIR [BMCDIR [LARGEDIR [RAREDIR [PARAMDIR [LAYERDIR]]]]]

The families, each file holding one bad state:
- counterN: an N-bit counter from 0 counting every step, bad at 2^N - 1
  (violated at depth 2^N - 1);
- wrapN: an N-bit counter counting while an input holds and going back to
  0 after 2^N - 3; bad is 2^N - 1 (holds);
- modN: an N-bit counter counting while an input holds and going back to
  0 after the value 1010...10 in binary; bad is 2^N - 1 (holds). Its
  invariant, the counter at most that value, is no single cube but a
  clause per zero bit of the value;
- ringN: a ring of N latches passing one token on while an input says so;
  bad is two tokens at once (holds);
- shiftN: two N-bit shift registers fed by the same input, both from 0;
  bad is their last bits differing (holds: the registers stay equal).

With BMCDIR also the deep counters of the BMC figure there: counterN for N
of 6 to 8, counting while an input holds (violated at depths 63 to 255).

With LARGEDIR also the large-circuit family of the abstraction figure
there: largeR_N, a small N-bit counter beside R latches of random logic
that its enable reads but the property does not need; wrapping counters
hold, the last file's plain counter is violated.

With RAREDIR also the rare-bug family of the rarity figure there: rareN,
an N-bit counter counting while an input holds, bad when it stands at
2^N - 3 while four more inputs hold a random constant (violated).

With PARAMDIR also the monotone parameter family there: monoN, N inputs
(variables 1..N), N parameters (frozen latches N+1..2N, free initial
value) and N sticky latches, latch i set by input i while parameter i is
false; bad is two latches set: the bad regions are the pairs of false
parameters.

With LAYERDIR also monoN for N of 8, 10 and 12 there, for the layered
parameter search.
"""
import os
import random
import sys

from gen import enc


class Circuit:
    def __init__(self, ni, nl):
        self.ni, self.nl = ni, nl
        self.gates = []
        self.latches = []

    def var(self, i):
        return 2 * i

    def land(self, a, b):
        if a == 0 or b == 0:
            return 0
        if a == 1:
            return b
        if b == 1:
            return a
        lhs = 2 * (self.ni + self.nl + 1 + len(self.gates))
        self.gates.append((lhs, max(a, b), min(a, b)))
        return lhs

    def lor(self, a, b):
        return self.land(a ^ 1, b ^ 1) ^ 1

    def lxor(self, a, b):
        return self.land(self.land(a, b ^ 1) ^ 1, self.land(a ^ 1, b) ^ 1) ^ 1

    def write(self, path, bad):
        m = self.ni + self.nl + len(self.gates)
        with open(path, "wb") as f:
            f.write(f"aig {m} {self.ni} {self.nl} 1 {len(self.gates)}\n".encode())
            for nxt, reset in self.latches:
                f.write(f"{nxt} {reset}\n".encode())
            f.write(f"{bad}\n".encode())
            body = bytearray()
            for lhs, a, b in self.gates:
                body += enc(lhs - a) + enc(a - b)
            f.write(body)


def counter(n, enable=False):
    c = Circuit(1 if enable else 0, n)
    carry = c.var(1) if enable else 1
    bad = 1
    for i in range(n):
        bit = c.var(1 + c.ni + i)
        c.latches.append((c.lxor(bit, carry), 0))
        carry = c.land(bit, carry)
        bad = c.land(bad, bit)
    return c, bad


def wrapping(n, top):
    # Counts while an input holds and goes back to 0 after the value top.
    c = Circuit(1, n)
    bits = [c.var(2 + i) for i in range(n)]

    def value_is(v):
        r = 1
        for i, b in enumerate(bits):
            r = c.land(r, b if (v >> i) & 1 else b ^ 1)
        return r

    reset = value_is(top)
    carry = c.var(1)
    for b in bits:
        c.latches.append((c.land(c.lxor(b, carry), reset ^ 1), 0))
        carry = c.land(b, carry)
    return c, value_is(2 ** n - 1)


def wrap(n):
    return wrapping(n, 2 ** n - 3)


def modulo(n):
    return wrapping(n, int("10" * (n // 2), 2))


def ring(n):
    c = Circuit(1, n)
    move = c.var(1)
    t = [c.var(2 + i) for i in range(n)]
    for i in range(n):
        stay = c.land(move ^ 1, t[i])
        come = c.land(move, t[i - 1])
        c.latches.append((c.lor(stay, come), 1 if i == 0 else 0))
    bad = 0
    seen = 0
    for i in range(n):
        bad = c.lor(bad, c.land(seen, t[i]))
        seen = c.lor(seen, t[i])
    return c, bad


def shift(n):
    c = Circuit(1, 2 * n)
    x = c.var(1)
    a = [c.var(2 + i) for i in range(n)]
    b = [c.var(2 + n + i) for i in range(n)]
    c.latches = [(x if i == 0 else a[i - 1], 0) for i in range(n)] + [(x if i == 0 else b[i - 1], 0) for i in range(n)]
    return c, c.lxor(a[-1], b[-1])


def large(nr, n, wrapping):
    # The counter counts while the input holds and one of two random
    # latches does: the random latches lie in its cone, yet a wrapping
    # counter never reaches its top value whatever they do.
    rng = random.Random(nr * 100 + n)
    c = Circuit(1, n + nr)
    bits = [c.var(2 + i) for i in range(n)]
    rand = [c.var(2 + n + i) for i in range(nr)]
    pool = [c.var(1)] + rand
    for _ in range(3 * nr):
        a, b = rng.choice(pool) ^ rng.randint(0, 1), rng.choice(pool) ^ rng.randint(0, 1)
        pool.append(c.land(a, b))
    latches = []

    def value_is(v):
        r = 1
        for i, b in enumerate(bits):
            r = c.land(r, b if (v >> i) & 1 else b ^ 1)
        return r

    reset = value_is(2 ** n - 3) if wrapping else 0
    carry = c.land(c.var(1), c.lor(rand[0], rand[1]))
    for b in bits:
        latches.append((c.land(c.lxor(b, carry), reset ^ 1), 0))
        carry = c.land(b, carry)
    for _ in rand:
        latches.append((rng.choice(pool) ^ rng.randint(0, 1), rng.randint(0, 1)))
    c.latches = latches
    return c, value_is(2 ** n - 1)


def rare(n):
    rng = random.Random(n)
    c = Circuit(5, n)
    bits = [c.var(6 + i) for i in range(n)]
    carry = c.var(1)
    for b in bits:
        c.latches.append((c.lxor(b, carry), 0))
        carry = c.land(b, carry)
    bad = 1
    v = 2 ** n - 3
    for i, b in enumerate(bits):
        bad = c.land(bad, b if (v >> i) & 1 else b ^ 1)
    for i in range(4):
        bad = c.land(bad, c.var(2 + i) ^ rng.randint(0, 1))
    return c, bad


def mono(n):
    c = Circuit(n, 2 * n)
    params = [c.var(n + 1 + i) for i in range(n)]
    sticky = [c.var(2 * n + 1 + i) for i in range(n)]
    c.latches = [(p, p) for p in params]
    for i in range(n):
        c.latches.append((c.lor(sticky[i], c.land(c.var(1 + i), params[i] ^ 1)), 0))
    bad = 0
    for j in range(n):
        for k in range(j + 1, n):
            bad = c.lor(bad, c.land(sticky[j], sticky[k]))
    return c, bad


def main():
    out = sys.argv[1]
    for n in (5, 6, 7, 8):
        c, bad = counter(n)
        c.write(os.path.join(out, f"counter{n}.aig"), bad)
    for n in (8, 10, 12, 14):
        c, bad = wrap(n)
        c.write(os.path.join(out, f"wrap{n:02d}.aig"), bad)
    for n in (8, 10, 12):
        c, bad = modulo(n)
        c.write(os.path.join(out, f"mod{n:02d}.aig"), bad)
    for n in (16, 24, 32, 48):
        c, bad = ring(n)
        c.write(os.path.join(out, f"ring{n:02d}.aig"), bad)
    for n in (16, 24, 32, 48):
        c, bad = shift(n)
        c.write(os.path.join(out, f"shift{n}.aig"), bad)
    if len(sys.argv) > 2:
        for n in (6, 7, 8):
            c, bad = counter(n, enable=True)
            c.write(os.path.join(sys.argv[2], f"counter{n}.aig"), bad)
    if len(sys.argv) > 3:
        for nr, n, wrapping in ((100, 6, True), (200, 7, True), (400, 8, True), (200, 4, False)):
            c, bad = large(nr, n, wrapping)
            c.write(os.path.join(sys.argv[3], f"large{nr}_{n}.aig"), bad)
    if len(sys.argv) > 4:
        for n in (5, 6, 7, 8):
            c, bad = rare(n)
            c.write(os.path.join(sys.argv[4], f"rare{n}.aig"), bad)
    if len(sys.argv) > 5:
        for n in (4, 6, 8, 10):
            c, bad = mono(n)
            c.write(os.path.join(sys.argv[5], f"mono{n:02d}.aig"), bad)
    if len(sys.argv) > 6:
        for n in (8, 10, 12):
            c, bad = mono(n)
            c.write(os.path.join(sys.argv[6], f"mono{n:02d}.aig"), bad)


if __name__ == "__main__":
    main()
