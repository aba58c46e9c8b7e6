#!/bin/sh
# K-Zeno checks of N latches (each output follows its input one step
# later), beside the engines that answer the same questions without
# counting time: in discrete time an implementation with a time counter
# checked by -a kzeno -t time and by -a ic3, and the same latches without
# the counter by -a bdd (G (r0 -> F a0), which holds); in hybrid time the
# latches as a .pexa leaf by the default engine (K-Zeno) per N and per -k,
# beside -a bmc; and a refinement that K-Zeno leaves undecided (F time > 10
# over a time that only never decreases, from any start), so that it runs
# to its bound, per -k. Prints the least CPU seconds of REPEAT runs (3) per
# case and the verdicts; with --old BINARY the same cases on a second teld,
# the ratio old / new, and a verdict that differs fails the run.
#
#   bench/extension/core/kervil/run.sh [teld-binary] [--old BINARY]
#       [--latches "1 16 64"] [--ks "10 20 40"]
#
# Without a binary teld is built in a Release tree in build/bench-kzeno.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
given=""
if [ $# -gt 0 ] && [ -x "$1" ]; then given=$1; shift; fi
bin=$(sh "$root/bench/bench_binary.sh" teld bench-kzeno $given)
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
old="" latches="1 16 64" ks="10 20 40"
while [ $# -gt 0 ]; do
  case "$1" in
    --old) old=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --latches) latches=$2; shift 2 ;;
    --ks) ks=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$bin" "$work" "$old" "$latches" "$ks" "${REPEAT:-3}" <<'PY'
import os
import re
import resource
import subprocess
import sys

bin, work, old = sys.argv[1:4]
latches = [int(n) for n in sys.argv[4].split()]
ks = [int(k) for k in sys.argv[5].split()]
repeat = int(sys.argv[6])


def write(name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def contract(n, timed, guarantee):
    ports = "  OUTPUT PORT time : real;\n" if timed else ""
    ports += "".join(f"  INPUT PORT r{i} : boolean;\n  OUTPUT PORT a{i} : boolean;\n" for i in range(n))
    return (f"COMPONENT Latches system\nINTERFACE\n{ports}  CONTRACT follow\n    assume : TRUE;\n"
            f"    guarantee : {guarantee};\n")


def duz(n, timed):
    rs = ", ".join(f"r{i}" for i in range(n))
    var = "  time : real;\n" if timed else ""
    var += "".join(f"  a{i} : boolean;\n" for i in range(n))
    assign = "  init(time) := 0;\n  next(time) := time + 1;\n" if timed else ""
    assign += "".join(f"  init(a{i}) := FALSE;\n  next(a{i}) := r{i};\n" for i in range(n))
    main = "".join(f"  r{i} : boolean;\n" for i in range(n))
    defines = "  time := Latches.time;\n" if timed else ""
    defines += "".join(f"  a{i} := Latches.a{i};\n" for i in range(n))
    return (f"MODULE Latches({rs})\nVAR\n{var}ASSIGN\n{assign}\nMODULE main\nVAR\n{main}"
            f"  Latches : Latches({rs});\nDEFINE\n{defines}")


def pexa(n):
    var = "".join(f"  r{i} : boolean;\n  a{i} : boolean;\n" for i in range(n))
    init = " & ".join(f"!a{i}" for i in range(n))
    trans = " & ".join(f"(next(a{i}) <-> r{i})" for i in range(n))
    return f"MODULE Latches\nVAR\n{var}INIT {init}\nTRANS {trans}\n\nMODULE main\nVAR\n  Latches : Latches;\n"


FREE_START = """COMPONENT Sys system
INTERFACE
  OUTPUT PORT time : real;
  CONTRACT c
    assume : TRUE;
    guarantee : F time > 10;
REFINEMENT
  SUB tick : Tick;
  CONNECTION time := tick.time;
  CONTRACT c REFINEDBY tick.e;

COMPONENT Tick
INTERFACE
  OUTPUT PORT time : real;
  CONTRACT e
    assume : TRUE;
    guarantee : G next(time) >= time;
"""


def cpu(binary, args, script):
    best = None
    out = ""
    for _ in range(repeat):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        out = subprocess.run([binary] + args, input=script, capture_output=True, text=True, cwd=work).stdout
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        t = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
        best = t if best is None or t < best else best
    verdicts = re.findall(r"\[(OK|NOT OK|BOUNDED OK|BOUND OK|UNKNOWN)[],]", out)
    return best, verdicts


cases = []
for n in latches:
    live = "G (r0 -> F a0)"
    q_t = write(f"d{n}.qct", contract(n, True, live))
    m_t = write(f"d{n}.duz", duz(n, True))
    q_u = write(f"u{n}.qct", contract(n, False, live))
    m_u = write(f"u{n}.duz", duz(n, False))
    impl = "teld_check_implementation -i {} -I {} -c Latches {}\nquit\n"
    cases.append((f"discrete, {n} latches", ["-quiet", "-teld-discrete-time"],
                  [("kzeno", impl.format(q_t, m_t, "-a kzeno -t time")), ("ic3", impl.format(q_t, m_t, "-a ic3")),
                   ("bdd", impl.format(q_u, m_u, "-a bdd"))]))
    q_h = write(f"h{n}.qct", contract(n, False, "G ((r0 & X TRUE) -> X a0)"))
    m_h = write(f"h{n}.pexa", pexa(n))
    cases.append((f"hybrid, {n} latches", ["-quiet"],
                  [("kzeno", impl.format(q_h, m_h, "")), ("bmc", impl.format(q_h, m_h, "-a bmc"))]))
free = write("free.qct", FREE_START)
write("h1.qct", contract(1, False, "G ((r0 & X TRUE) -> X a0)"))
write("h1.pexa", pexa(1))
for k in ks:
    impl = "teld_check_implementation -i {} -I {} -c Latches {}\nquit\n"
    cases.append((f"hybrid, 1 latch, -k {k}", ["-quiet"],
                  [("kzeno", impl.format(os.path.join(work, "h1.qct"), os.path.join(work, "h1.pexa"), f"-k {k}")),
                   ("bmc", impl.format(os.path.join(work, "h1.qct"), os.path.join(work, "h1.pexa"), f"-a bmc -k {k}"))]))
    ref = "teld_check_refinement -i {} -a {} -k {}\nquit\n"
    cases.append((f"free start, -k {k}", ["-quiet", "-teld-discrete-time"],
                  [("kzeno", ref.format(free, "kzeno -t time", k)), ("ic3", ref.format(free, "ic3", k))]))

head = "| case | kzeno s |" + (" old s | old / new |" if old else "") + " beside | verdicts |"
print(head)
print("|" + "---|" * (head.count("|") - 1))
failed = False
for name, args, runs in cases:
    t, verdicts = cpu(bin, args, runs[0][1])
    row = f"| {name} | {t:.2f} |"
    if old:
        t_old, v_old = cpu(old, args, runs[0][1])
        if v_old != verdicts:
            print(f"{name}: verdicts {verdicts} before {v_old}", file=sys.stderr)
            failed = True
        row += f" {t_old:.2f} | {t_old / t:.2f} |" if t > 0 else f" {t_old:.2f} | |"
    beside = []
    for engine, script in runs[1:]:
        t_b, v_b = cpu(bin, args, script)
        beside.append(f"{engine} {t_b:.2f} ({', '.join(v_b)})")
    print(row + " " + "; ".join(beside) + " | " + ", ".join(verdicts) + " |", flush=True)
sys.exit(1 if failed else 0)
PY
