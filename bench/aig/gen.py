#!/usr/bin/env python3
"""Writes a large binary AIGER circuit for bench/aig/run.sh.

    gen.py FILE [ANDS]

1000 inputs, 1000 latches and ANDS gates (default 1,000,000) over earlier
literals, most of them near the gate, with one gate in eight repeating the
inputs of an earlier one and one in sixteen reading the same literal twice, so that structural hashing and rewriting have work; every
latch reads a gate, and the last 16 gates are bad states. Seeded, so every
run writes the same file.
"""
import random
import sys


def enc(x):
    out = bytearray()
    while x & ~0x7F:
        out.append((x & 0x7F) | 0x80)
        x >>= 7
    out.append(x)
    return bytes(out)


def main():
    path = sys.argv[1]
    ands = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    rng = random.Random(189)
    inputs, latches = 1000, 1000
    first = inputs + latches + 1
    gates = []
    for g in range(ands):
        lhs = 2 * (first + g)
        top = lhs - 2
        r = rng.random()
        if gates and r < 0.125:
            a, b = gates[rng.randrange(len(gates))]
        elif r < 0.1875:
            a = rng.randrange(2, top + 2)
            b = a
        else:
            lo = max(2, top - 4000)
            a = rng.randrange(lo, top + 2)
            b = rng.randrange(2, top + 2) if rng.random() < 0.3 else rng.randrange(lo, top + 2)
        a, b = max(a, b), min(a, b)
        gates.append((a, b))
    m = inputs + latches + ands
    nbad = 16
    head = f"aig {m} {inputs} {latches} 0 {ands} {nbad}\n"
    last = 2 * (first + ands - 1)
    with open(path, "wb") as f:
        f.write(head.encode())
        for i in range(latches):
            f.write(f"{2 * (first + rng.randrange(ands)) ^ rng.randrange(2)}\n".encode())
        for i in range(nbad):
            f.write(f"{last - 2 * i}\n".encode())
        body = bytearray()
        for g, (a, b) in enumerate(gates):
            lhs = 2 * (first + g)
            body += enc(lhs - a) + enc(a - b)
        f.write(body)


if __name__ == "__main__":
    main()
