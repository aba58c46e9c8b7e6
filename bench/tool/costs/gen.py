#!/usr/bin/env python3
"""The inputs of bench/tool/costs/run.sh: for each family and size, a
specification of a line or two of formula and the command that meets the
cost, one row per line of rows.txt in the output directory:

    NAME<TAB>SIZE<TAB>TIME MODEL<TAB>COMMAND

with the specification written as NAME-SIZE.qct beside it.

    gen.py OUT [FAMILY...]
"""
import os
import sys

P8 = ["p%d" % i for i in range(8)]


def right(op, n, ports, last):
    """n operands of a right-nested chain of op, ports in turn, then last."""
    s = last
    for k in reversed(range(n)):
        s = "(%s %s %s)" % (ports[k % len(ports)], op, s)
    return s


def left(ops, n, ports):
    """A left-nested chain of n operators (ops in turn) over the ports in turn."""
    s = ports[0]
    for k in range(n):
        s = "(%s %s %s)" % (s, ops[k % len(ops)], ports[(k + 1) % len(ports)])
    return s


def spec(guarantee, inputs, outputs, assume="TRUE", extra="", sub=None):
    """A system refined by one sub-component with the same contract (or
    the guarantee sub, which no check can match with the system's one
    node for node), and the consistency of the guarantee with what extra
    asserts."""
    decl = "".join("  INPUT PORT %s : %s;\n" % io for io in inputs)
    decl += "".join("  OUTPUT PORT %s : %s;\n" % io for io in outputs)
    conns = "".join("  CONNECTION s.%s := %s;\n" % (n, n) for n, _ in inputs)
    conns += "".join("  CONNECTION %s := s.%s;\n" % (n, n) for n, _ in outputs)
    props = ""
    if extra:
        props = "  ASSERTION NAME clash := %s;\n" % extra
    validation = "  CONSISTENCY NAME both := c.GUARANTEE, clash;\n" if extra else ""
    return (
        "COMPONENT Top system\nINTERFACE\n%s  CONTRACT c\n    assume : %s;\n    guarantee : %s;\n%s"
        "REFINEMENT\n  SUB s : Sub;\n%s  CONTRACT c REFINEDBY s.d;\n%s\n"
        "COMPONENT Sub\nINTERFACE\n%s  CONTRACT d\n    assume : %s;\n    guarantee : %s;\n"
        % (decl, assume, guarantee, props, conns, validation, decl, assume, sub or guarantee)
    )


def booleans(names):
    return [(n, "boolean") for n in names]


CONS = "teld_check_consistency -i {f}"
BDD = "teld_check_refinement -i {f} -a bdd"
IC3 = "teld_check_refinement -i {f} -a ic3"
BMC = "teld_check_refinement -i {f} -a bmc -k 10"
REF = "teld_check_refinement -i {f}"
CORES = "teld_check_validation_prop -i {f} -u"
TIGHT = "teld_tighten_contract_refinement -i {f} -C c"
PARAM = "teld_check_param_refinement -i {f}"


def families():
    """(family, size, time model, specification, commands) for every row."""
    rows = []
    # 1. Tightening an implication chain.
    for n in (8, 12, 16, 20):
        g = "G (%s -> q)" % right("->", n, P8, "p0")
        rows.append(("imp", n, "discrete", spec(g, booleans(P8), booleans(["q"])), [TIGHT]))
    # 2. Equivalence and xor chains over plain booleans.
    for n in (12, 16, 20, 24):
        g = "G (q <-> %s)" % right("<->", n, ["p1", "p0"], "p0")
        rows.append(("iff2", n, "discrete", spec(g, booleans(["p0", "p1"]), booleans(["q"])), [CONS]))
    for n in (16, 32):
        for op, fam in (("<->", "iff8"), ("xor", "xor8")):
            chain = right(op, n, P8, "p0")
            g = "G (q <-> %s)" % chain
            s = spec(g, booleans(P8), booleans(["q"]), extra="G (q xor %s)" % chain)
            cmds = [CONS, BDD, IC3, BMC, CORES] if fam == "iff8" else [CONS]
            rows.append((fam, n, "discrete", s, cmds))
            if fam == "iff8":
                rows.append((fam, n, "timed", s, [REF]))
                rows.append((fam, n, "hybrid", s, [REF]))
    # 3. Nested unbounded until and releases.
    for n in (8, 12, 14, 16):
        g = "G %s" % left(["U"], n, ["p0", "p1", "p2", "q"])
        cmds = [BMC] + ([TIGHT] if n in (8, 16) else [])
        rows.append(("until-left", n, "discrete", spec(g, booleans(["p0", "p1", "p2"]), booleans(["q"])), cmds))
        # The sub-component guarantees the nesting under one more G.
        s = spec(g, booleans(["p0", "p1", "p2"]), booleans(["q"]), sub="G " + g)
        rows.append(("until-left-gg", n, "discrete", s, [BMC]))
    for n in (16, 32, 64):
        chain = "q"
        for k in reversed(range(n)):
            chain = "(p%d %s %s)" % (k % 3, "V" if k % 2 == 0 else "U", chain)
        s = spec("G %s" % chain, booleans(["p0", "p1", "p2"]), booleans(["q"]), extra="G !q & G !p0")
        rows.append(("vu-right", n, "discrete", s, [BMC, CONS, CORES]))
    for n in (16, 32):
        chain = "q"
        ops = ["U", "V", "S", "T"]
        for k in reversed(range(n)):
            chain = "(p%d %s %s)" % (k % 3, ops[k % 4], chain)
        s = spec("G %s" % chain, booleans(["p0", "p1", "p2"]), booleans(["q"]))
        rows.append(("timed-nest", n, "timed", s, [CONS, REF]))
    # 5. Bounded operators, sums of ranged ports and a growing sum under IC3.
    for n in (16, 32, 64):
        s = spec("G (p0 -> (p1 U [0, %d] q))" % n, booleans(["p0", "p1"]), booleans(["q"]))
        rows.append(("ic3-until", n, "discrete", s, [IC3, BDD]))
        # The sub-component bounds the response one step tighter.
        s = spec(
            "G (p0 -> (p1 U [0, %d] q))" % n, booleans(["p0", "p1"]), booleans(["q"]),
            sub="G (p0 -> (p1 U [0, %d] q))" % (n - 1),
        )
        rows.append(("ic3-until-tighter", n, "discrete", s, [IC3, BDD]))
    # The sub-component guarantees one step less than the system asks (a
    # response bound one longer, a hold or a ban one shorter): a violated
    # refinement whose counterexample is about n steps deep.
    for n in (8, 16, 32, 64):
        for fam, top, sub in (
            ("ic3-until-looser", "p1 U [0, %d] q" % (n - 1), "p1 U [0, %d] q" % n),
            ("ic3-release-looser", "p1 V [0, %d] q" % n, "p1 V [0, %d] q" % (n - 1)),
            ("ic3-never-looser", "never [1, %d] q" % n, "never [1, %d] q" % (n - 1)),
        ):
            s = spec("G (p0 -> (%s))" % top, booleans(["p0", "p1"]), booleans(["q"]), sub="G (p0 -> (%s))" % sub)
            rows.append((fam, n, "discrete", s, [IC3, BDD]))
    ports = booleans(["p0", "p1"])
    rows.append(("ic3-releases", 64, "discrete", spec("G (p0 -> (p1 V [0, 64] q))", ports, booleans(["q"])), [IC3]))
    rows.append(("ic3-never", 64, "discrete", spec("G (p0 -> never [1, 64] q)", ports, booleans(["q"])), [IC3]))
    rows.append(
        ("ic3-nested", 16, "discrete", spec("G (p0 -> (p1 U [0, 16] (p0 U [0, 16] q)))", ports, booleans(["q"])), [IC3])
    )
    for n in (4, 6, 7, 8):
        xs = ["x%d" % i for i in range(n)]
        s = spec("G (y = %s)" % " + ".join(xs), [(x, "0..3") for x in xs], [("y", "0..255")])
        rows.append(("ic3-sum", n, "discrete", s, [IC3, BDD, BMC]))
        # The sub-component adds the ports the other way round.
        s = spec(
            "G (y = %s)" % " + ".join(xs), [(x, "0..3") for x in xs], [("y", "0..255")],
            sub="G (y = %s)" % " + ".join(reversed(xs)),
        )
        rows.append(("ic3-sum-reversed", n, "discrete", s, [IC3]))
    for n in (5, 6, 8):
        xs = ["x%d" % i for i in range(n)]
        g = "G (next(y) = y + %s) & G (y >= 0)" % " + ".join(xs)
        s = spec(g, [(x, "0..3") for x in xs], [("y", "integer")])
        rows.append(("int-sum", n, "discrete", s, [CONS]))
    # 6. Large ranges, count over an array, a big conjunction of responses.
    for b in (16, 18, 19, 24):
        top = (1 << b) - 1
        s = spec("G (y = x0)", [("x0", "0..%d" % top)], [("y", "0..%d" % top)])
        rows.append(("range", b, "discrete", s, [CONS]))
    s = spec("G (y = x0)", [("x0", "0..1000000")], [("y", "0..1000000")], extra="G (y != x0)")
    rows.append(("million", 1000000, "discrete", s, [CONS, BDD, BMC, IC3, CORES]))
    s = spec("G (next(y) = (y + x0) mod 16384)", [("x0", "0..3")], [("y", "0..16383")])
    rows.append(("mod", 16384, "discrete", s, [BMC]))
    for n in (16, 20, 24, 32):
        s = spec(
            "G (c = count(for 0 <= i < %d, a[i]))" % n, [("a", "array 0..%d of boolean" % (n - 1))], [("c", "0..%d" % n)]
        )
        rows.append(("count", n, "discrete", s, [CONS] + ([IC3, TIGHT] if n == 16 else [])))
    for n in (32, 64, 128):
        arr = "array 0..%d of boolean" % (n - 1)
        s = spec("G big_and(for 0 <= i < %d, req[i] -> F resp[i])" % n, [("req", arr)], [("resp", arr)])
        rows.append(("big-and", n, "discrete", s, [CONS, TIGHT]))
    # 7. A parametric chain of n relays, each bringing its input to its
    # output eventually, for every n up to the size, and a chain that
    # promises the same of its ends.
    sizes = [(n, "discrete") for n in (16, 32, 64, 128, 256)] + [(n, "timed") for n in (8, 16, 32, 64, 128)]
    for n, model in sizes:
        rows.append(("param-relay", n, model, relays(n), [PARAM]))
    # The same chain promising, at its largest size only, its output one
    # step after its input: violated at that one value, with its trace.
    for n in (16, 32, 64, 128):
        rows.append(("param-relay-late", n, "discrete", relays(n, late=True), [PARAM]))
    return rows


def relays(n, late=False):
    """The relay chain of the sizes 1..n, refined by the array of relays;
    late, it also promises at n relays the output one step after the input."""
    guarantee = "G (x -> F y)" + (" & (n > %d -> G (x -> X y))" % (n - 1) if late else "")
    return (
        "COMPONENT Chain system\nINTERFACE\n  PARAMETER n : 1..%d;\n  INPUT PORT x : boolean;\n" % n
        + "  OUTPUT PORT y : boolean;\n  CONTRACT follows\n    assume : TRUE;\n    guarantee : %s;\n" % guarantee
        + "REFINEMENT\n  SUB s : array (n) of Relay;\n  CONNECTION s[0].x := x;\n"
        "  CONNECTION s[i].x := s[i - 1].y for 1 <= i < n;\n  CONNECTION y := s[n - 1].y;\n"
        "  CONTRACT follows REFINEDBY s[i].pass for 0 <= i < n;\n\n"
        "COMPONENT Relay\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n"
        "  CONTRACT pass\n    assume : TRUE;\n    guarantee : G (x -> F y);\n"
    )


def main():
    out = sys.argv[1]
    pick = set(sys.argv[2:])
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "rows.txt"), "w") as rows:
        for fam, n, model, text, cmds in families():
            if pick and fam not in pick:
                continue
            name = "%s-%s-%s" % (fam, n, model)
            with open(os.path.join(out, name + ".qct"), "w") as f:
                f.write(text)
            for cmd in cmds:
                rows.write("%s\t%s\t%s\t%s\n" % (fam, n, model, cmd.format(f=name + ".qct")))


main()
