#!/bin/sh
# Benchmarks of the AIG engines against berkeley-abc (scripts/deps.sh), each
# peer run in the same run on the same files:
#
# - loading: the AND nodes of a large generated AIGER circuit (gen.py, a
#   million gates) built by the engines' loader (bench_aig_load) and by
#   ABC's `read; strash`;
# - BMC: the engines' BMC to depth 30 (bench_aig_bmc, with the cut-based
#   and with the simple CNF conversion) and ABC's `bmc3 -F 31` (frames 0 to
#   30) on 20 generated circuits (gen_bmc.py), with the first failing depth
#   of each, checked to agree, and the clauses and variables of one step in
#   each conversion;
# - engines: IC3 ("-a ic3", bench_aig_engine) and ABC's `pdr` on generated
#   families (gen_ic3.py: counters failing at 2^n-1, counters wrapping
#   before their top value, token rings, shift registers), verdicts
#   checked to agree, with the ratio per family and
#   beside it the time of checking IC3's invariant certificates; ITP
#   ("-a itp") and interpolation sequences ("-a itps") against ABC's
#   `int` on the failing counters of 6 and 7 bits of the BMC figure
#   below; and
#   BMC ("-a bmc") against ABC's `bmc3` on counters failing at 2^n-1
#   (depths 63 to 255), in depths per second, with and without
#   "-sat-preproc";
# - dual approximated reachability ("-a dar") and Avy ("-a avy") against
#   "-a ic3", "-a itp" and ABC's `pdr` on the same families, in one run,
#   per file under a time limit, verdicts checked to agree where decided,
#   with the ratios to pdr;
# - simplification: sequential simplification ("-simpl" 3 with SAT checks,
#   bench_aig_engine --simplify) and ABC's `scorr` on 30 circuits of
#   gen_bmc.py: latches removed by each and the time ratio;
# - abstraction: abstraction-refinement IC3 ("-a aic3", with BMC and with
#   IC3 refinement), IC3 and ABC's `pdr` on large circuits whose property
#   needs a few latches only (gen_ic3.py), with the latches aic3 made
#   visible ("max_refinement_vars") and the ratios to pdr;
# - rarity: the rarity simulation ("-a rarity", 100 rounds of 20 steps),
#   BMC ("-a bmc") and ABC's `sim3` (100 words, 20 frames, 100 rounds) on
#   rare-bug counters (gen_ic3.py): time to the first violation and the
#   ratios;
# - parameter synthesis: parametric IC3 ("-a paramic3") against parametric
#   BMC ("-a parambmc", depth 4), both monotonic, on monotone families
#   (gen_ic3.py; no packaged peer synthesises regions): regions found and
#   regions per second;
# - layered parameter search: parametric IC3 without layering against the
#   layered search ("-paramic3-monotonic-layering" 1 and 2) on monotone
#   families of 8 to 12 parameters, in one run: regions and CPU time.
#
# Each figure is the best CPU time of N runs of a whole process (reading
# included); the ratios are teld's time over ABC's.
#
#   bench/aig/run.sh [bench_aig_load-binary] [--repeat N] [--ands N] [--skip-load] [--skip-bmc]
#                    [--skip-engines] [--skip-simpl]
#
# bench_aig_bmc and bench_aig_engine are taken from the directory of the
# binary given; without a binary all are built in a Release tree in
# build/bench-aig.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

bin=$("$root/bench/bench_binary.sh" bench_aig_load bench-aig "${1:-}")
if [ "$bin" = "${1:-}" ]; then
  shift
  bmc_bin=$(dirname "$bin")/bench_aig_bmc
  engine_bin=$(dirname "$bin")/bench_aig_engine
else
  bmc_bin=$("$root/bench/bench_binary.sh" bench_aig_bmc bench-aig)
  engine_bin=$("$root/bench/bench_binary.sh" bench_aig_engine bench-aig)
fi
repeat=3
ands=1000000
load=1
bmc=1
engines=1
simpl=1
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=$2; shift 2 ;;
    --ands) ands=$2; shift 2 ;;
    --skip-load) load=0; shift ;;
    --skip-bmc) bmc=0; shift ;;
    --skip-engines) engines=0; shift ;;
    --skip-simpl) simpl=0; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$load" = 1 ]; then
  python3 "$here/gen.py" "$work/big.aig" "$ands"
fi
mkdir "$work/bmc" "$work/engines" "$work/deep" "$work/simpl" "$work/large" "$work/rare" "$work/param" "$work/layers"
python3 "$here/gen_bmc.py" "$work/bmc" 20
python3 "$here/gen_bmc.py" "$work/simpl" 30
(cd "$here" && python3 gen_ic3.py "$work/engines" "$work/deep" "$work/large" "$work/rare" "$work/param" "$work/layers")
python3 - "$bin" "$bmc_bin" "$work" "$repeat" "$load" "$bmc" "$engine_bin" "$engines" "$simpl" <<'PY'
import glob
import re
import resource
import subprocess
import sys

bin, bmc_bin, work, repeat, load = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5] == "1"
bmc, engine_bin = sys.argv[6] == "1", sys.argv[7]
engines, simpl = sys.argv[8] == "1", sys.argv[9] == "1"


def cpu(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), out


if load:
    path = f"{work}/big.aig"
    teld, abc = [], []
    for _ in range(repeat):
        t, teld_out = cpu([bin, path])
        teld.append(t)
        t, abc_out = cpu(["berkeley-abc", "-c", f"read {path}; strash; print_stats"])
        abc.append(t)
    ours = teld_out.split()
    theirs = abc_out[abc_out.find("and ="):].split()
    print(f"circuit: {path.rsplit('/', 1)[-1]}, teld built {ours[5]} AND nodes, ABC {theirs[2]}")
    print(f"teld load: {min(teld):.3f} s CPU   ABC read+strash: {min(abc):.3f} s CPU   "
          f"ratio teld/ABC: {min(teld) / min(abc):.2f}")
    print()

def bmc_section():
    files = sorted(glob.glob(f"{work}/bmc/*.aig"))
    names = [f.rsplit("/", 1)[-1] for f in files]
    counts = {}
    for line in subprocess.run([bmc_bin, "--counts"] + files, check=True, capture_output=True, text=True).stdout.split("\n"):
        w = line.split()
        if w:
            counts[w[0]] = (int(w[2]), int(w[3]), int(w[5]), int(w[6]))
    abc_cmd = " ".join(f"read {f}; bmc3 -F 31;" for f in files)
    result = re.compile(r"was asserted in frame ([0-9]+)|No output asserted|Explored all reachable states")
    times = {"cut": [], "simple": [], "abc": []}
    runs = {}
    for _ in range(repeat):
        for kind in ("cut", "simple"):
            t, out = cpu([bmc_bin] + (["--simple"] if kind == "simple" else []) + files)
            times[kind].append(t)
            runs[kind] = {w[0]: (int(w[1]), float(w[2])) for w in (l.split() for l in out.split("\n")) if w}
        t, out = cpu(["berkeley-abc", "-c", abc_cmd])
        times["abc"].append(t)
        frames = [int(m.group(1)) if m.group(1) else -1 for m in result.finditer(out)]
        abc_times = [float(x) for x in re.findall(r"Time = +([0-9.]+) sec", out)]
    if len(frames) != len(files):
        sys.exit(f"ABC gave {len(frames)} results for {len(files)} circuits")
    agree = 0
    print("per circuit, the last run: teld's CPU seconds of the search, ABC's own time figure")
    print("circuit   depth teld/ABC  teld s (cut)  teld s (simple)  ABC's own s  clauses cut/simple  vars cut/simple")
    for i, n in enumerate(names):
        d_cut, t_cut = runs["cut"][n]
        d_simple, t_simple = runs["simple"][n]
        ok = d_cut == frames[i] and d_simple == frames[i]
        agree += ok
        c = counts[n]
        print(f"{n:9} {d_cut:5} /{frames[i]:3}{'' if ok else ' !'}  {t_cut:12.3f}  {t_simple:15.3f}  {abc_times[i]:11.2f}"
              f"  {c[0]:9} /{c[2]:7}  {c[1]:7} /{c[3]:6}")
    print(f"first failing depths: teld (both conversions) and ABC agree on {agree} of {len(files)} circuits")
    print(f"clauses of one step: cut-based {sum(c[0] for c in counts.values())}, "
          f"simple {sum(c[2] for c in counts.values())}")
    cut, simple, abc = min(times["cut"]), min(times["simple"]), min(times["abc"])
    print(f"BMC to depth 30: teld (cut-based CNF) {cut:.3f} s CPU   teld (simple CNF) {simple:.3f} s CPU   "
          f"ABC bmc3: {abc:.3f} s CPU")
    print(f"ratio teld/ABC: {cut / abc:.2f} (cut-based), {simple / abc:.2f} (simple)")
    if agree != len(files):
        sys.exit("depths disagree")


def engine_section():
    families = {}
    for f in sorted(glob.glob(f"{work}/engines/*.aig")):
        name = f.rsplit("/", 1)[-1][:-4]
        families.setdefault(name.rstrip("0123456789"), []).append(f)
    verdict = re.compile(r"(Property proved)|was asserted in frame|(UNDECIDED|Reached limit)")
    print("IC3 (-a ic3) against ABC pdr, best CPU time of whole processes per family; check s: checking the")
    print("invariant certificates of IC3's proofs by SAT (best of the runs, summed over the family)")
    print("family     files  teld s    ABC s   ratio teld/ABC  check s  verdicts")
    for fam, files in families.items():
        teld, abc, check = [], [], []
        for _ in range(repeat):
            t, out = cpu([engine_bin, "-a", "ic3"] + files)
            teld.append(t)
            ours = [int(l.split()[1]) for l in out.split("\n") if l.strip()]
            _, out = cpu([engine_bin, "--check", "-a", "ic3"] + files)
            check.append(sum(float(l.split()[-1]) for l in out.split("\n") if l.strip() and l.split()[-1] != "-"))
            t, out = cpu(["berkeley-abc", "-c", " ".join(f"read {f}; pdr;" for f in files)])
            abc.append(t)
            theirs = [1 if m.group(1) else 2 if m.group(2) else 0 for m in verdict.finditer(out)]
        if ours != theirs:
            sys.exit(f"{fam}: verdicts differ: teld {ours}, ABC {theirs}")
        print(f"{fam:10} {len(files):5} {min(teld):7.3f}  {min(abc):7.3f}  {min(teld) / min(abc):14.2f}  "
              f"{min(check):7.3f}  {' '.join(map(str, ours))}")

    print()
    print("ITP (-a itp) and interpolation sequences (-a itps) against ABC int, best CPU time per family")
    print("(the mod family is IC3's only: interpolation, ABC's int included, is slow on it)")
    print("family     files  itp s    itps s   ABC s   ratio itp/ABC  ratio itps/ABC  verdicts")
    for fam, files in families.items():
        if fam == "mod":
            continue
        times = {"itp": [], "itps": [], "abc": []}
        verdicts = {}
        aborted = False
        for _ in range(repeat):
            for alg in ("itp", "itps"):
                t, out = cpu([engine_bin, "-a", alg] + files)
                times[alg].append(t)
                verdicts[alg] = [int(l.split()[1]) for l in out.split("\n") if l.strip()]
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            run = subprocess.run(["berkeley-abc", "-c", " ".join(f"read {f}; int;" for f in files)],
                                 capture_output=True, text=True)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            times["abc"].append((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))
            theirs = [1 if m.group(1) else 2 if m.group(2) else 0 for m in verdict.finditer(run.stdout)]
            # ABC's int stops on an assertion for circuits without inputs.
            aborted = run.returncode != 0
        if verdicts["itp"] != verdicts["itps"] or (not aborted and verdicts["itp"] != theirs):
            sys.exit(f"{fam}: verdicts differ: itp {verdicts['itp']}, itps {verdicts['itps']}, ABC {theirs}")
        itp, itps, abc = min(times["itp"]), min(times["itps"]), min(times["abc"])
        if aborted:
            print(f"{fam:10} {len(files):5} {itp:7.3f}  {itps:7.3f}      -   (ABC int fails on circuits without inputs)  "
                  f"{' '.join(map(str, verdicts['itp']))}")
        else:
            print(f"{fam:10} {len(files):5} {itp:7.3f}  {itps:7.3f}  {abc:7.3f}  {itp / abc:13.2f}  {itps / abc:14.2f}  "
                  f"{' '.join(map(str, verdicts['itp']))}")

    print()
    print("ITP (-a itp) and interpolation sequences (-a itps) against ABC int on the failing counters of 6")
    print("and 7 bits (counting while an input holds, violated at depths 63 and 127), best CPU time of")
    print("whole processes per file")
    print("file        itp s   itps s    ABC s   ratio itp/ABC  ratio itps/ABC  verdict")
    for f in sorted(glob.glob(f"{work}/deep/*.aig"))[:2]:
        ours = {"itp": [], "itps": []}
        theirs = []
        for _ in range(repeat):
            for alg in ours:
                t, out = cpu([engine_bin, "-a", alg, f])
                ours[alg].append(t)
                if int(out.split()[1]) != 0:
                    sys.exit(f"{f}: {alg} answered {out.split()[1]}, the counter fails")
            t, out = cpu(["berkeley-abc", "-c", f"read {f}; int;"])
            theirs.append(t)
            if "was asserted in frame" not in out:
                sys.exit(f"{f}: ABC int did not find the failure: {out}")
        itp, itps, abc = min(ours["itp"]), min(ours["itps"]), min(theirs)
        print(f"{f.rsplit('/', 1)[-1][:-4]:10} {itp:7.3f}  {itps:7.3f}  {abc:7.3f}  {itp / abc:13.2f}  {itps / abc:14.2f}  0")

    files = sorted(glob.glob(f"{work}/deep/*.aig"))
    depths = sum(2 ** int(f.rsplit("counter", 1)[1][:-4]) for f in files)
    teld, plain, abc = [], [], []
    for _ in range(repeat):
        t, out = cpu([engine_bin, "-a", "bmc"] + files)
        teld.append(t)
        ours = [int(l.split()[1]) for l in out.split("\n") if l.strip()]
        t, out = cpu([engine_bin, "-a", "bmc", "-sat-preproc", "0"] + files)
        plain.append(t)
        t, out = cpu(["berkeley-abc", "-c", " ".join(f"read {f}; bmc3 -F 3000;" for f in files)])
        abc.append(t)
        frames = [int(x) for x in re.findall(r"was asserted in frame ([0-9]+)", out)]
    want = [2 ** int(f.rsplit("counter", 1)[1][:-4]) - 1 for f in files]
    if ours != [0] * len(files) or frames != want:
        sys.exit(f"deep counters: teld {ours}, ABC frames {frames}, expected {want}")
    print()
    print(f"BMC on counters failing at 2^n-1 (n = 6..8, {depths} depths in all): teld {min(teld):.3f} s CPU, "
          f"{depths / min(teld):.0f} depths/s; ABC bmc3 {min(abc):.3f} s CPU, {depths / min(abc):.0f} depths/s; "
          f"time ratio teld/ABC {min(teld) / min(abc):.2f}")
    print(f"  with -sat-preproc 0: teld {min(plain):.3f} s CPU, {depths / min(plain):.0f} depths/s, "
          f"time ratio teld/ABC {min(plain) / min(abc):.2f}")


def dar_avy_section():
    families = {}
    for f in sorted(glob.glob(f"{work}/engines/*.aig")):
        name = f.rsplit("/", 1)[-1][:-4]
        # The mod family is IC3's only (see the ITP section).
        if name.rstrip("0123456789") != "mod":
            families.setdefault(name.rstrip("0123456789"), []).append(f)
    verdict = re.compile(r"(Property proved)|was asserted in frame|(UNDECIDED|Reached limit)")
    algs = ("dar", "avy", "ic3", "itp")
    limit = 20
    print(f"DAR (-a dar) and Avy (-a avy) against IC3, ITP and ABC pdr: per file the best CPU time of whole processes,")
    print(f"'-' beyond {limit} s (counted as {limit} s in the sums); verdicts checked against pdr where decided")
    print("file        pdr    dar s    avy s    ic3 s    itp s    ABC s")
    total = {k: 0.0 for k in algs + ("abc",)}
    timeouts = {k: 0 for k in algs}
    for fam, files in families.items():
        for f in files:
            best = {}
            shown = {}
            for alg in algs:
                ts = []
                for _ in range(repeat):
                    before = resource.getrusage(resource.RUSAGE_CHILDREN)
                    try:
                        out = subprocess.run([engine_bin, "-a", alg, f], check=True, capture_output=True, text=True,
                                             timeout=limit).stdout
                        ours = int(out.split()[1])
                    except subprocess.TimeoutExpired:
                        ours = None
                    after = resource.getrusage(resource.RUSAGE_CHILDREN)
                    ts.append(limit if ours is None else (after.ru_utime - before.ru_utime) +
                              (after.ru_stime - before.ru_stime))
                    if ours is None:
                        break
                best[alg] = min(ts)
                shown[alg] = "-" if ours is None else f"{best[alg]:.3f}"
                timeouts[alg] += ours is None
                if ours is not None:
                    shown[alg + "_v"] = ours
            ts = []
            for _ in range(repeat):
                t, out = cpu(["berkeley-abc", "-c", f"read {f}; pdr;"])
                ts.append(t)
            theirs = [1 if m.group(1) else 2 if m.group(2) else 0 for m in verdict.finditer(out)][0]
            best["abc"] = min(ts)
            for alg in algs:
                if alg + "_v" in shown and shown[alg + "_v"] != theirs:
                    sys.exit(f"{f}: verdicts differ: {alg} {shown[alg + '_v']}, ABC {theirs}")
            for k in best:
                total[k] += best[k]
            name = f.rsplit("/", 1)[-1][:-4]
            print(f"{name:10} {theirs:4} " + " ".join(f"{shown[k]:>8}" for k in algs) + f" {best['abc']:8.3f}")
    print("sums: " + ", ".join(f"{k} {total[k]:.3f} s ({timeouts[k]} beyond the limit)" for k in algs) +
          f", ABC pdr {total['abc']:.3f} s")
    print("ratios to pdr: " + ", ".join(f"{k} {total[k] / total['abc']:.2f}" for k in algs))


def simpl_section():
    files = sorted(glob.glob(f"{work}/simpl/*.aig"))
    teld, abc = [], []
    for _ in range(repeat):
        t, out = cpu([engine_bin, "--simplify", "-simpl", "3", "-simpl-ve-sat", "1"] + files)
        teld.append(t)
        ours = {w[0]: (int(w[1]), int(w[2])) for w in (l.split() for l in out.split("\n")) if w}
        t, out = cpu(["berkeley-abc", "-c", " ".join(f"read {f}; scorr; print_stats;" for f in files)])
        abc.append(t)
        theirs = [int(x) for x in re.findall(r"lat = +([0-9]+)", out)]
    if len(theirs) != len(files):
        sys.exit(f"ABC gave {len(theirs)} results for {len(files)} circuits")
    before = sum(v[0] for v in ours.values())
    after = sum(v[1] for v in ours.values())
    print(f"simplification of {len(files)} circuits ({before} latches): teld -simpl 3 keeps {after} "
          f"({before - after} removed), {min(teld):.3f} s CPU; ABC scorr keeps {sum(theirs)} "
          f"({before - sum(theirs)} removed), {min(abc):.3f} s CPU; time ratio teld/ABC {min(teld) / min(abc):.2f}")


def abs_section():
    files = sorted(glob.glob(f"{work}/large/*.aig"))
    names = [f.rsplit("/", 1)[-1][:-4] for f in files]
    verdict = re.compile(r"(Property proved)|was asserted in frame|(UNDECIDED|Reached limit)")
    runs = {"aic3": ["-a", "aic3"], "aic3-ic3ref": ["-a", "aic3", "-aic3-ref-bmc", "0"], "ic3": ["-a", "ic3"]}
    times = {k: [] for k in list(runs) + ["abc"]}
    lines = {}
    for _ in range(repeat):
        for k, args in runs.items():
            t, out = cpu([engine_bin, "--stat", "max_refinement_vars"] + args + files)
            times[k].append(t)
            lines[k] = [l.split() for l in out.split("\n") if l.strip()]
        t, out = cpu(["berkeley-abc", "-c", " ".join(f"read {f}; pdr;" for f in files)])
        times["abc"].append(t)
        theirs = [1 if m.group(1) else 2 if m.group(2) else 0 for m in verdict.finditer(out)]
    for k in runs:
        ours = [int(w[1]) for w in lines[k]]
        if ours != theirs:
            sys.exit(f"large circuits: verdicts differ: {k} {ours}, ABC {theirs}")
    print("abstraction-refinement IC3 (-a aic3; BMC refinement, then IC3 refinement) against IC3 and ABC pdr")
    print("on large circuits whose property needs few latches; per circuit the last run's CPU seconds")
    print("circuit      latches verdict  aic3 s  visible  aic3(ic3 ref) s  visible  ic3 s")
    for i, n in enumerate(names):
        a, b, c = lines["aic3"][i], lines["aic3-ic3ref"][i], lines["ic3"][i]
        nl = int(n[5:].split("_")[0]) + int(n.split("_")[1])
        print(f"{n:12} {nl:7} {theirs[i]:7}  {float(a[2]):6.3f}  {a[3]:>7}  {float(b[2]):15.3f}  {b[3]:>7}  {float(c[2]):5.3f}")
    best = {k: min(v) for k, v in times.items()}
    print(f"best CPU time of the family: aic3 {best['aic3']:.3f} s, aic3 with IC3 refinement "
          f"{best['aic3-ic3ref']:.3f} s, ic3 {best['ic3']:.3f} s, ABC pdr {best['abc']:.3f} s")
    print(f"ratio to pdr: aic3 {best['aic3'] / best['abc']:.2f}, aic3 with IC3 refinement "
          f"{best['aic3-ic3ref'] / best['abc']:.2f}, ic3 {best['ic3'] / best['abc']:.2f}")


def rarity_section():
    files = sorted(glob.glob(f"{work}/rare/*.aig"))
    names = [f.rsplit("/", 1)[-1][:-4] for f in files]
    runs = {"rarity": ["-a", "rarity", "-rarity-round-num", "100"], "bmc": ["-a", "bmc", "-maxdepth", "300"]}
    times = {"rarity": [], "bmc": [], "abc": []}
    lines = {}
    abc_found = []
    for _ in range(repeat):
        for k, args in runs.items():
            t, out = cpu([engine_bin] + args + files)
            times[k].append(t)
            lines[k] = [l.split() for l in out.split("\n") if l.strip()]
        total, abc_found = 0.0, []
        for f in files:
            t, out = cpu(["berkeley-abc", "-c", f"read {f}; sim3 -W 100 -F 20 -R 100"])
            total += t
            abc_found.append("asserted" in out)
        times["abc"].append(total)
    print("rarity simulation (-a rarity) against BMC (-a bmc) and ABC sim3 on rare-bug counters;")
    print("per circuit the last run's CPU seconds and whether the violation was found")
    print("circuit  rarity s  found  bmc s  found  ABC sim3 found")
    for i, n in enumerate(names):
        r, b = lines["rarity"][i], lines["bmc"][i]
        print(f"{n:8} {float(r[2]):8.3f}  {r[1] == '0'!s:5}  {float(b[2]):5.3f}  {b[1] == '0'!s:5}  {abc_found[i]!s}")
    best = {k: min(v) for k, v in times.items()}
    print(f"best CPU time of the family: rarity {best['rarity']:.3f} s, bmc {best['bmc']:.3f} s, "
          f"ABC sim3 {best['abc']:.3f} s; ratios to sim3: rarity {best['rarity'] / best['abc']:.2f}, "
          f"bmc {best['bmc'] / best['abc']:.2f}")


def param_section():
    files = sorted(glob.glob(f"{work}/param/*.aig"))
    print("parametric IC3 (-a paramic3) against parametric BMC (-a parambmc, depth 4), monotonic, on monotone")
    print("families; best CPU time of whole processes per circuit")
    print("circuit  params  regions  paramic3 s  regions/s  parambmc s  regions/s")
    total = {"paramic3": 0.0, "parambmc": 0.0}
    found = {"paramic3": 0, "parambmc": 0}
    for f in files:
        name = f.rsplit("/", 1)[-1][:-4]
        n = int(name[4:])
        plist = " ".join(str(v) for v in range(n + 1, 2 * n + 1))
        args = {"paramic3": ["-a", "paramic3"], "parambmc": ["-a", "parambmc", "-parambmc-maxdepth", "4"]}
        best, regions = {}, {}
        for k, a in args.items():
            ts = []
            for _ in range(repeat):
                t, out = cpu([engine_bin, "--stat", "num_bad_regions", "-paramic3-monotonic", "1",
                              "-paramic3-params-list", plist] + a + [f])
                ts.append(t)
                regions[k] = int(out.split()[3])
            best[k] = min(ts)
            total[k] += best[k]
            found[k] += regions[k]
        if regions["paramic3"] != regions["parambmc"]:
            sys.exit(f"{name}: regions differ: paramic3 {regions['paramic3']}, parambmc {regions['parambmc']}")
        print(f"{name:8} {n:6} {regions['paramic3']:8}  {best['paramic3']:10.3f}  {regions['paramic3'] / best['paramic3']:9.0f}"
              f"  {best['parambmc']:10.3f}  {regions['parambmc'] / best['parambmc']:9.0f}")
    print(f"family: paramic3 {found['paramic3']} regions in {total['paramic3']:.3f} s "
          f"({found['paramic3'] / total['paramic3']:.0f}/s), parambmc {found['parambmc']} in {total['parambmc']:.3f} s "
          f"({found['parambmc'] / total['parambmc']:.0f}/s); time ratio paramic3/parambmc "
          f"{total['paramic3'] / total['parambmc']:.2f}")


def layers_section():
    files = sorted(glob.glob(f"{work}/layers/*.aig"))
    print("parametric IC3, monotonic, without layering and with the layered search (-paramic3-monotonic-layering 1")
    print("and 2, no bound on the false parameters); best CPU time of whole processes per circuit")
    print("circuit  params  flat regions  flat s  layered-1 regions  layered-1 s  layered-2 regions  layered-2 s")
    runs = {"flat": ["-paramic3-monotonic-layering", "0"], "layered-1": ["-paramic3-monotonic-layering", "1"],
            "layered-2": ["-paramic3-monotonic-layering", "2"]}
    total = {k: 0.0 for k in runs}
    for f in files:
        name = f.rsplit("/", 1)[-1][:-4]
        n = int(name[4:])
        plist = " ".join(str(v) for v in range(n + 1, 2 * n + 1))
        best, regions = {}, {}
        for k, a in runs.items():
            ts = []
            for _ in range(repeat):
                t, out = cpu([engine_bin, "--stat", "num_bad_regions", "-a", "paramic3", "-paramic3-monotonic", "1",
                              "-paramic3-params-list", plist] + a + [f])
                ts.append(t)
                w = out.split()
                if w[1] != "1":
                    sys.exit(f"{name}: {k} answered {w[1]}")
                regions[k] = int(w[3])
            best[k] = min(ts)
            total[k] += best[k]
        print(f"{name:8} {n:6} {regions['flat']:13} {best['flat']:7.3f} {regions['layered-1']:18} "
              f"{best['layered-1']:12.3f} {regions['layered-2']:18} {best['layered-2']:12.3f}")
    print(f"family: flat {total['flat']:.3f} s, layered-1 {total['layered-1']:.3f} s, layered-2 "
          f"{total['layered-2']:.3f} s; time ratio layered-1/flat {total['layered-1'] / total['flat']:.2f}, "
          f"layered-2/flat {total['layered-2'] / total['flat']:.2f}")


if bmc:
    bmc_section()
    print()
if engines:
    engine_section()
    print()
if simpl:
    simpl_section()
    print()
dar_avy_section()
print()
abs_section()
print()
rarity_section()
print()
param_section()
print()
layers_section()
PY
