#!/usr/bin/env python3
"""Writes the binary AIGER circuits of the BMC benchmark (bench/aig/run.sh).

    gen_bmc.py DIR [COUNT [GATES [LATCHES]]]

COUNT circuits (default 20) named bmc00.aig, bmc01.aig, ...: 16 inputs, a
counter of 5 latches that counts when an input says so, LATCHES/2 to
LATCHES further latches (default 120) whose next states are random gates,
GATES/2 to GATES random ANDs, exclusive ors and multiplexers (default 1200)
over the inputs, latches and earlier gates, and one bad state: the counter
at a value from 14 to 31 together with a random gate. The first failure,
when there is one, comes late (the value 31 is not reached within 30
bounds), and each bound up to it is a SAT problem over the random logic.
Seeded, so every run writes the same files.
"""
import os
import random
import sys

from gen import enc


def circuit(rng, ngates, nlatches):
    ni, nc, nx = 16, 5, rng.randrange(nlatches // 2, nlatches + 1)
    nl = nc + nx
    first = ni + nl + 1
    gates = []

    def land(a, b):
        lhs = 2 * (first + len(gates))
        gates.append((lhs, max(a, b), min(a, b)))
        return lhs

    def lxor(a, b):
        return land(land(a, b ^ 1) ^ 1, land(a ^ 1, b) ^ 1) ^ 1

    pool = [2 * i for i in range(1, ni + nl + 1)]
    for _ in range(rng.randrange(ngates // 2, ngates)):
        # Exclusive ors and multiplexers of recent literals keep the logic
        # from folding to constants; the ANDs make it non-linear.
        a = pool[rng.randrange(max(0, len(pool) - 200), len(pool))] ^ rng.randrange(2)
        b = pool[rng.randrange(len(pool))] ^ rng.randrange(2)
        kind = rng.randrange(3)
        if kind == 0:
            pool.append(land(a, b))
        elif kind == 1:
            pool.append(lxor(a, b))
        else:
            c = pool[rng.randrange(len(pool))] ^ rng.randrange(2)
            pool.append(land(land(c, a) ^ 1, land(c ^ 1, b) ^ 1) ^ 1)
    latches = []
    carry = 2 * (1 + rng.randrange(ni))
    for c in range(nc):
        bit = 2 * (ni + 1 + c)
        latches.append((lxor(bit, carry), 0))
        carry = land(bit, carry)
    for _ in range(nx):
        latches.append((pool[rng.randrange(ni + nl, len(pool))] ^ rng.randrange(2), rng.randrange(2)))
    value = rng.randrange(14, 32)
    bad = pool[rng.randrange(len(pool) - 100, len(pool))] ^ rng.randrange(2)
    for c in range(nc):
        bad = land(bad, 2 * (ni + 1 + c) ^ (0 if (value >> c) & 1 else 1))
    return ni, latches, bad, gates


def main():
    out_dir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    ngates = int(sys.argv[3]) if len(sys.argv) > 3 else 1200
    nlatches = int(sys.argv[4]) if len(sys.argv) > 4 else 120
    rng = random.Random(30)
    for n in range(count):
        ni, latches, bad, gates = circuit(rng, ngates, nlatches)
        m = ni + len(latches) + len(gates)
        with open(os.path.join(out_dir, f"bmc{n:02d}.aig"), "wb") as f:
            f.write(f"aig {m} {ni} {len(latches)} 0 {len(gates)} 1\n".encode())
            for nxt, reset in latches:
                f.write(f"{nxt} {reset}\n".encode())
            f.write(f"{bad}\n".encode())
            body = bytearray()
            for lhs, a, b in gates:
                body += enc(lhs - a) + enc(a - b)
            f.write(body)


if __name__ == "__main__":
    main()
