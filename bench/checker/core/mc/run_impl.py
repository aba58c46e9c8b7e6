#!/usr/bin/env python3
"""The n-process mutual exclusion as a user checks it, beside berkeley-abc.

    bench/checker/core/mc/run_impl.py TELD [n ...]

For each n, in one run: writes the family's model as the leaf implementation
Leaf.duz of a component whose contracts are the pairwise exclusion (`G ok`)
and G F s0 = critical under the scheduler's fairness (`G F sel = i` for every
i as the assumption), times `teld_check_implementation -a bdd` on it (user
CPU of the whole command, start-up and reading included), and proves the
same two properties on the AIGER twins of mutex_aiger.py with abc's `pdr`
(the liveness one through the liveness-to-safety translation). Both
contracts must hold and abc must prove both.
"""
import os
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mutex_aiger  # noqa: E402


def leaf(n):
    m = f"MODULE Leaf(sel)\nVAR\n  turn : 0..{n - 1};\n"
    m += "".join(f"  s{i} : {{idle, trying, critical}};\n" for i in range(n))
    m += "ASSIGN\n  init(turn) := 0;\n"
    turn = "  next(turn) := case\n"
    for i in range(n):
        s, me = f"s{i}", f"sel = {i}"
        m += (f"  init({s}) := idle;\n  next({s}) := case\n    {me} & {s} = idle : trying;\n"
              f"    {me} & {s} = trying & turn = {i} : critical;\n    {me} & {s} = critical : idle;\n"
              f"    TRUE : {s};\n  esac;\n")
        turn += f"    turn = {i} & {me} & {s} != trying : {(i + 1) % n};\n"
    m += turn + "    TRUE : turn;\n  esac;\n"
    exclusion = " & ".join(f"!(s{i} = critical & s{j} = critical)" for i in range(n) for j in range(i + 1, n))
    m += f"DEFINE\n  ok := {exclusion};\n  c0 := s0 = critical;\n\n"
    m += f"MODULE main\nVAR\n  sel : 0..{n - 1};\n  Leaf : Leaf(sel);\nDEFINE\n  ok := Leaf.ok;\n  c0 := Leaf.c0;\n"
    fair = " & ".join(f"G F sel = {i}" for i in range(n))
    q = (f"@requires discrete-time\nCOMPONENT Leaf system\nINTERFACE\n  INPUT PORT sel : 0..{n - 1};\n"
         "  OUTPUT PORT ok : boolean;\n  OUTPUT PORT c0 : boolean;\n"
         "  CONTRACT excl\n    assume : TRUE;\n    guarantee : G ok;\n"
         f"  CONTRACT live\n    assume : {fair};\n    guarantee : G F c0;\n")
    return m, q


def user_ms(argv, stdin=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
    out = subprocess.run(argv, input=stdin, check=True, capture_output=True, text=True).stdout
    return (resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - before) * 1000.0, out


def main():
    teld = sys.argv[1]
    sizes = [int(a) for a in sys.argv[2:]] or [4, 6, 8, 10, 12]
    print("| n | teld_check_implementation -a bdd ms | abc pdr (exclusion + l2s liveness) ms | ratio |")
    print("|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for n in sizes:
            model, qct = leaf(n)
            with open(os.path.join(work, "Leaf.duz"), "w") as f:
                f.write(model)
            with open(os.path.join(work, "sys.qct"), "w") as f:
                f.write(qct)
            script = f"teld_check_implementation -i {work}/sys.qct -I {work}/Leaf.duz -a bdd\nquit\n"
            ours, out = user_ms([teld, "-quiet", "-teld-discrete-time"], script)
            assert out.count("[OK]") == 2, out
            theirs = 0.0
            for kind in ("safety", "live"):
                path = os.path.join(work, f"{kind}{n}.aig")
                mutex_aiger.write(*mutex_aiger.build(n, kind), path)
                ms, out = user_ms(["berkeley-abc", "-c", f"read_aiger {path}; pdr"])
                assert "Property proved" in out, out
                theirs += ms
            print(f"| {n} | {ours:.0f} | {theirs:.0f} | {ours / theirs:.2f} |")


if __name__ == "__main__":
    main()
