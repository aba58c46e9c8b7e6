#!/bin/sh
# Objective-search benchmark: the arithmetic search driven to the optimum
# of each generated LIA problem, or the optimising instance's lexicographic
# check for the lexknap family (in process), against z3's optimisation of
# the same problems (one process per family, lexicographic priority for
# lexknap); prints both times, how many optima agree and the ratio
# search / z3 per family. Then sets of 10 to 1000 soft formulas, with the
# clauses and check time of each sum encoding and of MaxRes beside z3's
# assert-soft. Then bit-vector objectives of widths 8 to 64 through the
# bit-by-bit engine against z3 on the same problems. Last, floating-point
# objectives over Float16 and Float32: the two bit searches in one run,
# with z3's time to confirm each optimum.
#
#   bench/smt/opt/run.sh [bench_smt_opt-binary [bench_smt_opt_soft-binary [bench_smt_opt_bv-binary
#                        [bench_smt_opt_fp-binary]]]]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-opt.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

bin=$("$root/bench/bench_binary.sh" bench_smt_opt bench-opt "${1:-}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-8s %9s %9s %9s %8s %8s\n' family optima search_s z3_s agree ratio
"$bin" "$work" | while read -r family seconds problems optima script; do
  start=$(date +%s.%N)
  # z3 prints long objectives over several lines: read the objectives
  # blocks as S-expressions and keep each entry's value.
  z3_optima=$(z3 -smt2 "$script" | python3 -c '
import re, sys
toks = re.findall(r"\(|\)|[^\s()]+", sys.stdin.read())
def parse(i):
    if toks[i] != "(":
        return toks[i], i + 1
    out, i = [], i + 1
    while toks[i] != ")":
        e, i = parse(i)
        out.append(e)
    return out, i + 1
def num(v):
    return "-" + v[1] if isinstance(v, list) else v
vals, i = [], 0
while i < len(toks):
    e, i = parse(i)
    if isinstance(e, list) and e and e[0] == "objectives":
        vals += [num(entry[-1]) for entry in e[1:]]
print(",".join(vals))')
  end=$(date +%s.%N)
  agree=$(awk -v a="$optima" -v b="$z3_optima" 'BEGIN { n = split(a, x, ","); split(b, y, ","); c = 0;
    for (i = 1; i <= n; i++) if (x[i] == y[i]) c++; print c }')
  awk -v f="$family" -v n="$problems" -v a="$seconds" -v s="$start" -v e="$end" -v g="$agree" \
    'BEGIN { z = e - s; printf "%-8s %9d %9.3f %9.3f %8s %8.2f\n", f, n, a, z, g "/" n, (z > 0 ? a / z : 0) }'
done

# Soft formulas: each set's sum minimised through the lexicographic check
# with the simple sum (0), sequential counters (1) and sorting networks
# (2), and by MaxRes over unsat cores (3), against z3's assert-soft on the
# same set (one process per set, its time taken once); a check past the
# limit (60 s) reads "timeout".
soft=$("$root/bench/bench_binary.sh" bench_smt_opt_soft bench-opt "${2:-}")
echo
printf '%6s %8s %8s %9s %9s %8s %8s\n' softs encoding clauses check_s z3_s agree ratio
last=""
"$soft" "$work" 60 | while read -r n encoding clauses seconds optimum script; do
  if [ "$script" != "$last" ]; then
    start=$(date +%s.%N)
    z3_optimum=$(timeout 120 z3 -T:100 -smt2 "$script" | awk '/^ \(goal / { v = $2; sub(/\)$/, "", v); print v }')
    end=$(date +%s.%N)
    z3_seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
    last=$script
  fi
  agree=$([ "$optimum" = "$z3_optimum" ] && echo yes || echo no)
  awk -v n="$n" -v k="$encoding" -v c="$clauses" -v a="$seconds" -v z="$z3_seconds" -v g="$agree" -v o="$optimum" \
    'BEGIN { printf "%6d %8d %8d %9.3f %9.3f %8s %8s\n", n, k, c, a, z, (o == "timeout" ? "timeout" : g), \
      (o == "timeout" ? "-" : sprintf("%.2f", z > 0 ? a / z : 0)) }'
done

# Bit-vector objectives: one z3 process per width; an unsatisfiable
# problem counts as "none" on both sides.
bvbin=$("$root/bench/bench_binary.sh" bench_smt_opt_bv bench-opt "${3:-}")
echo
printf '%-8s %9s %9s %9s %8s %8s\n' family problems search_s z3_s agree ratio
"$bvbin" "$work" | while read -r family seconds problems optima script; do
  start=$(date +%s.%N)
  z3_optima=$(z3 -smt2 "$script" | python3 -c '
import re, sys
toks = re.findall(r"\(|\)|[^\s()]+", sys.stdin.read())
def parse(i):
    if toks[i] != "(":
        return toks[i], i + 1
    out, i = [], i + 1
    while toks[i] != ")":
        e, i = parse(i)
        out.append(e)
    return out, i + 1
vals, i, unsat = [], 0, False
while i < len(toks):
    e, i = parse(i)
    if e in ("sat", "unsat"):
        unsat = e == "unsat"
    elif isinstance(e, list) and e and e[0] == "objectives":
        vals.append("none" if unsat or len(e) < 2 else str(e[1][-1]))
print(",".join(vals))')
  end=$(date +%s.%N)
  agree=$(awk -v a="$optima" -v b="$z3_optima" 'BEGIN { n = split(a, x, ","); split(b, y, ","); c = 0;
    for (i = 1; i <= n; i++) if (x[i] == y[i]) c++; print c }')
  awk -v f="$family" -v n="$problems" -v a="$seconds" -v s="$start" -v e="$end" -v g="$agree" \
    'BEGIN { z = e - s; printf "%-8s %9d %9.3f %9.3f %8s %8.2f\n", f, n, a, z, g "/" n, (z > 0 ? a / z : 0) }'
done

# Floating-point objectives: the bit search against the bit-pivot search
# on the same problems, and z3's time to confirm each optimum found
# (attained, then not beaten: "confirmed" counts the pairs sat, unsat).
fpbin=$("$root/bench/bench_binary.sh" bench_smt_opt_fp bench-opt "${4:-}")
echo
printf '%-8s %9s %9s %9s %8s %10s %9s\n' family problems ofpbs_s ofpbls_s agree confirmed z3_s
"$fpbin" "$work" | while read -r family bs bls problems agree checks script; do
  start=$(date +%s.%N)
  confirmed=$(z3 -smt2 "$script" | awk 'NR % 2 == 1 { a = $0 } NR % 2 == 0 { if (a == "sat" && $0 == "unsat") c++ } END { print c + 0 }')
  end=$(date +%s.%N)
  awk -v f="$family" -v n="$problems" -v a="$bs" -v b="$bls" -v g="$agree" -v c="$confirmed" -v k="$checks" \
    -v s="$start" -v e="$end" \
    'BEGIN { printf "%-8s %9d %9.3f %9.3f %8s %10s %9.3f\n", f, n, a, b, g "/" n, c "/" k, e - s }'
done
