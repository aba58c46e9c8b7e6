#!/usr/bin/env python3
"""The n-process mutual exclusion of bench_mc_mutex as a binary AIGER 1.9 file.

`mutex_aiger.py n safety out.aig` writes the pairwise exclusion as a bad-state
output; `mutex_aiger.py n live out.aig` writes G F s0 = critical under the
model's n justice constraints, turned into a safety property by the
liveness-to-safety translation (the peer reads no justice properties). The scheduler input
`sel` takes k = ceil(log2 n) bits; a value of n or more selects nobody, a
stutter step, which changes neither the reachable states nor, under the
justice constraints, the fair paths up to stuttering.
"""
import sys


class Aig:
    def __init__(self):
        self.inputs, self.latches, self.ands, self.cache = [], [], [], {}
        self.next_var = 1

    def var(self):
        v = self.next_var
        self.next_var += 1
        return 2 * v

    def input(self):
        lit = self.var()
        self.inputs.append(lit)
        return lit

    def latch(self):
        lit = self.var()
        self.latches.append([lit, None])
        return lit

    def and2(self, a, b):
        if a > b:
            a, b = b, a
        if a == 0 or a == (b ^ 1):
            return 0
        if a == 1 or a == b:
            return b
        key = (a, b)
        if key not in self.cache:
            lit = self.var()
            self.ands.append((lit, b, a))
            self.cache[key] = lit
        return self.cache[key]

    def or2(self, a, b):
        return self.and2(a ^ 1, b ^ 1) ^ 1

    def all(self, lits):
        r = 1
        for x in lits:
            r = self.and2(r, x)
        return r

    def any(self, lits):
        r = 0
        for x in lits:
            r = self.or2(r, x)
        return r

    def ite(self, c, t, e):
        return self.or2(self.and2(c, t), self.and2(c ^ 1, e))


def equals(aig, bits, value):
    return aig.all(b if (value >> i) & 1 else b ^ 1 for i, b in enumerate(bits))


def build(n, kind):
    aig = Aig()
    k = max(1, (n - 1).bit_length())
    sel = [aig.input() for _ in range(k)]
    turn = [aig.latch() for _ in range(k)]
    procs = [(aig.latch(), aig.latch()) for _ in range(n)]  # (trying, critical) bits
    me = [equals(aig, sel, i) for i in range(n)]
    at_turn = [equals(aig, turn, i) for i in range(n)]
    next_turn = list(turn)
    for i, (t, c) in enumerate(procs):
        idle = aig.and2(t ^ 1, c ^ 1)
        to_trying = aig.and2(me[i], idle)
        to_critical = aig.all([me[i], t, at_turn[i]])
        to_idle = aig.and2(me[i], c)
        next_t = aig.ite(to_trying, 1, aig.ite(to_critical, 0, aig.ite(to_idle, 0, t)))
        next_c = aig.ite(to_trying, 0, aig.ite(to_critical, 1, aig.ite(to_idle, 0, c)))
        aig.latches[k + 2 * i][1] = next_t
        aig.latches[k + 2 * i + 1][1] = next_c
        passes = aig.all([at_turn[i], me[i], t ^ 1])
        for b in range(k):
            bit = 1 if ((i + 1) % n >> b) & 1 else 0
            next_turn[b] = aig.ite(passes, bit, next_turn[b])
    for b in range(k):
        aig.latches[b][1] = next_turn[b]
    bad, justice = [], []
    if kind == "safety":
        crit = [c for _, c in procs]
        bad.append(aig.any(aig.and2(crit[i], crit[j]) for i in range(n) for j in range(i + 1, n)))
    else:
        # A counterexample guesses the step from which s0 is never critical
        # again (waiting), and must then never see it critical (failed).
        guess = aig.input()
        waiting = aig.latch()
        failed = aig.latch()
        aig.latches[-2][1] = aig.or2(waiting, guess)
        aig.latches[-1][1] = aig.or2(failed, aig.and2(waiting, procs[0][1]))
        bad.append(live_to_safe(aig, me + [aig.and2(waiting, failed ^ 1)]))
    return aig, bad, justice


def live_to_safe(aig, fair):
    """The loop detector of the liveness-to-safety translation: a bad state is
    a return to a saved state with every fairness signal seen on the way."""
    state = [l for l, _ in aig.latches]
    save = aig.input()
    saved = aig.latch()
    aig.latches[-1][1] = aig.or2(saved, save)
    take = aig.and2(save, saved ^ 1)
    same = []
    for lit in state:
        shadow = aig.latch()
        aig.latches[-1][1] = aig.ite(take, lit, shadow)
        same.append(aig.and2(aig.or2(lit ^ 1, shadow), aig.or2(lit, shadow ^ 1)))
    seen = []
    for f in fair:
        s = aig.latch()
        aig.latches[-1][1] = aig.and2(aig.or2(saved, save), aig.or2(s, f))
        seen.append(s)
    return aig.all([saved] + same + seen)


def write(aig, bad, justice, path):
    # Binary AIGER wants inputs, then latches, then gates numbered in order.
    order = aig.inputs + [l for l, _ in aig.latches] + [g for g, _, _ in aig.ands]
    ren = {lit: 2 * (i + 1) for i, lit in enumerate(order)}

    def r(lit):
        return lit if lit < 2 else ren[lit & ~1] | (lit & 1)

    out = bytearray()
    m = len(order)
    out += f"aig {m} {len(aig.inputs)} {len(aig.latches)} 0 {len(aig.ands)} {len(bad)} 0 {len(justice)} 0\n".encode()
    for _, nxt in aig.latches:
        out += f"{r(nxt)}\n".encode()
    for b in bad:
        out += f"{r(b)}\n".encode()
    for j in justice:
        out += f"{len(j)}\n".encode()
    for j in justice:
        for lit in j:
            out += f"{r(lit)}\n".encode()
    for lhs, a, b in aig.ands:
        lhs, a, b = r(lhs), r(a), r(b)
        if a < b:
            a, b = b, a
        for delta in (lhs - a, a - b):
            while delta >= 0x80:
                out.append((delta & 0x7F) | 0x80)
                delta >>= 7
            out.append(delta)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    n, kind, path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    write(*build(n, kind), path)
