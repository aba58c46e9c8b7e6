#!/bin/sh
# IC3 engine benchmarks, each against a peer on the same inputs in the same
# run. Boolean IC3: teld's engine (in process through its flat interface,
# mode 0 with the witness, bench_ic3) against berkeley-abc's pdr (one
# process per circuit, reading included) on the same binary AIGER files,
# per family. SMT BMC: the engine's bounded model checker (mode 4, depths
# 0 to 40, bench_ic3_bmc) against z3 on the same unrolling written as
# SMT-LIB 2 (one process per problem). Prints both times, the problems,
# the verdicts and the ratio teld / peer; a verdict that differs is
# reported on standard error. SMT IC3: the engine's SMT provers (modes 0
# IC3Smt, 1 IC3SmtAbsAxioms and 5 CTIGAR, in process, bench_ic3_smt) against
# z3's Horn engine (one process
# per problem) on the random arithmetic systems of the tests' generator
# written as Horn clauses, 5 s per problem for each; prints the problems
# each solves, both times and the ratio teld / z3. Liveness: 20 loop
# programs proved by the SMT provers in liveness to safety ("live.mode" 1)
# and in k-liveness (2) in one run (bench_ic3_live, LIVE_SECONDS per run);
# no packaged peer proves liveness of such systems, so the modes are each
# other's reference and a verdict that differs fails the run. Horn
# clauses: generated programs of several relations (the tests' generator,
# tests/ic3/chc_programs.h) read by the engine as HORN scripts, converted
# to a transition system and proved by IC3 in process (bench_ic3_horn),
# against z3's Horn engine on the same files (one process per problem),
# HORN_SECONDS per problem for each; prints the problems each solves, the
# ones the conversion refuses, both times and the ratio teld / z3.
#
# Parameter synthesis: the concrete prover (mode 2) and the one under
# implicit abstraction (mode 3) on the same generated parametric systems
# in one run (bench_ic3_param, PARAM_PROBLEMS per family); no packaged
# peer synthesises parameter regions, so every region is checked against
# the exact safe set of an explicit search instead, and the two modes are
# compared with each other (ratio mode 2 / mode 3).
#
# Non-linear: mode 1 on 30 generated systems with products and divisions
# (bench_ic3_nra) against z3's Horn engine on the same clauses, solved
# counts and the ratio as in the SMT part.
#
# Transcendental: mode 1 on generated systems with sines and exponentials
# in three families (bench_ic3_nta), time and linearisation refinements;
# cvc5 on the same obligations (a proof's invariant, a refutation's
# unrolling) in the same run, the ratio over the systems whose obligations
# cvc5 decides.
#
#   bench/ic3/run.sh [bench_ic3-binary [bench_ic3_bmc-binary [bench_ic3_smt-binary [bench_ic3_live-binary
#                    [bench_ic3_horn-binary [bench_ic3_nra-binary [bench_ic3_nta-binary
#                    [bench_ic3_param-binary]]]]]]]]
#
# SMT_PROBLEMS (40), SMT_SECONDS (5) and SMT_MODES ("0 1 5") steer the SMT
# part, HORN_PROBLEMS (50) and HORN_SECONDS (5) the Horn part, NRA_PROBLEMS
# (30) and NRA_SECONDS (5) the non-linear one, NTA_PROBLEMS (10 per
# family) and NTA_SECONDS (5) the transcendental one, PARAM_PROBLEMS (12)
# and PARAM_SECONDS (10, processor time per problem) the parameter
# synthesis.
#
# Without binaries it builds a Release tree with the benchmarks in
# build/bench-ic3.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

bin=$("$root/bench/bench_binary.sh" bench_ic3 bench-ic3 "${1:-}")
bmc_bin=$("$root/bench/bench_binary.sh" bench_ic3_bmc bench-ic3 "${2:-$(dirname "$bin")/bench_ic3_bmc}")
smt_bin=$("$root/bench/bench_binary.sh" bench_ic3_smt bench-ic3 "${3:-$(dirname "$bin")/bench_ic3_smt}")
live_bin=$("$root/bench/bench_binary.sh" bench_ic3_live bench-ic3 "${4:-$(dirname "$bin")/bench_ic3_live}")
horn_bin=$("$root/bench/bench_binary.sh" bench_ic3_horn bench-ic3 "${5:-$(dirname "$bin")/bench_ic3_horn}")
nra_bin=$("$root/bench/bench_binary.sh" bench_ic3_nra bench-ic3 "${6:-$(dirname "$bin")/bench_ic3_nra}")
nta_bin=$("$root/bench/bench_binary.sh" bench_ic3_nta bench-ic3 "${7:-$(dirname "$bin")/bench_ic3_nta}")
param_bin=$("$root/bench/bench_binary.sh" bench_ic3_param bench-ic3 "${8:-$(dirname "$bin")/bench_ic3_param}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-8s %8s %6s %9s %9s %8s\n' family problems safe ic3_s pdr_s ratio
"$bin" "$work" | while read -r family ic3 problems safe files; do
  start=$(date +%s.%N)
  abc_safe=0
  for f in $files; do
    if berkeley-abc -c "read_aiger $f; pdr" 2>&1 | grep -q 'Property proved'; then
      abc_safe=$((abc_safe + 1))
    fi
  done
  end=$(date +%s.%N)
  if [ "$abc_safe" != "$safe" ]; then
    echo "$family: teld proved $safe circuits safe, pdr $abc_safe" >&2
  fi
  awk -v f="$family" -v n="$problems" -v s="$safe" -v a="$ic3" -v b="$start" -v e="$end" \
    'BEGIN { p = e - b; printf "%-8s %8d %6d %9.3f %9.3f %8.2f\n", f, n, s, a, p, (p > 0 ? a / p : 0) }'
done

echo
printf '%-8s %8s %9s %9s %9s %8s\n' family problems safe_k40 bmc_s z3_s ratio
"$bmc_bin" "$work" | while read -r family bmc problems safe files; do
  start=$(date +%s.%N)
  z3_safe=0
  for f in $files; do
    # Every depth of a safe problem is unsatisfiable.
    if [ "$(z3 "$f" | grep -c '^unsat$')" = 41 ]; then
      z3_safe=$((z3_safe + 1))
    fi
  done
  end=$(date +%s.%N)
  if [ "$z3_safe" != "$safe" ]; then
    echo "$family: teld found $safe problems safe to depth 40, z3 $z3_safe" >&2
  fi
  awk -v f="$family" -v n="$problems" -v s="$safe" -v a="$bmc" -v b="$start" -v e="$end" \
    'BEGIN { p = e - b; printf "%-8s %8d %9d %9.3f %9.3f %8.2f\n", f, n, s, a, p, (p > 0 ? a / p : 0) }'
done

# Reads "family mode seconds problems solved verdicts file..." lines and
# times z3's Horn engine on each family's files: solved counts (z3's
# unknowns apart) and the ratio teld / z3; a differing verdict goes to
# standard error.
against_z3() {
  while read -r family mode secs problems solved verdicts files; do
    if [ "$family" != "${z3_family:-}" ]; then
      # z3 runs once per family, whatever the number of modes.
      z3_family=$family
      z3_verdicts=""
      start=$(date +%s.%N)
      for f in $files; do
        case "$(z3 -T:"${SMT_SECONDS:-5}" "$f" 2>&1 | head -n 1)" in
          sat) z3_verdicts="${z3_verdicts}s" ;;
          unsat) z3_verdicts="${z3_verdicts}v" ;;
          *) z3_verdicts="${z3_verdicts}u" ;;
        esac
      done
      end=$(date +%s.%N)
      z3_secs=$(awk -v b="$start" -v e="$end" 'BEGIN { print e - b }')
    fi
    z3_solved=$(printf '%s' "$z3_verdicts" | tr -d 'u' | wc -c)
    i=1
    while [ "$i" -le "$problems" ]; do
      a=$(printf '%s' "$verdicts" | cut -c "$i")
      b=$(printf '%s' "$z3_verdicts" | cut -c "$i")
      if [ "$a" != u ] && [ "$b" != u ] && [ "$a" != "$b" ]; then
        echo "$family problem $((i - 1)) mode $mode: teld $a, z3 $b" >&2
      fi
      i=$((i + 1))
    done
    awk -v f="$family" -v m="$mode" -v n="$problems" -v s="$solved" -v z="$z3_solved" -v a="$secs" -v p="$z3_secs" \
      'BEGIN { printf "%-6s %4d %8d %6d %6d %9.3f %9.3f %8.2f\n", f, m, n, s, z, a, p, (p > 0 ? a / p : 0) }'
  done
}

echo
printf '%-6s %4s %8s %6s %6s %9s %9s %8s\n' family mode problems solved z3 teld_s z3_s ratio
# shellcheck disable=SC2086
"$smt_bin" "$work" "${SMT_PROBLEMS:-40}" "${SMT_SECONDS:-5}" ${SMT_MODES:-0 1 5} | against_z3
# Products and divisions: mode 1 on the non-linear systems of the tests'
# generator (NRA_PROBLEMS, NRA_SECONDS), z3's Horn engine on the same files.
"$nra_bin" "$work" "${NRA_PROBLEMS:-30}" "${NRA_SECONDS:-5}" | SMT_SECONDS="${NRA_SECONDS:-5}" against_z3

echo
"$live_bin" "${LIVE_SECONDS:-5}"

echo
printf '%-6s %8s %6s %7s %6s %9s %9s %8s\n' family problems solved refused z3 teld_s z3_s ratio
"$horn_bin" "$work" "${HORN_PROBLEMS:-50}" "${HORN_SECONDS:-5}" | while read -r family secs problems solved verdicts files; do
  z3_verdicts=""
  start=$(date +%s.%N)
  for f in $files; do
    case "$(z3 -T:"${HORN_SECONDS:-5}" "$f" 2>&1 | head -n 1)" in
      sat) z3_verdicts="${z3_verdicts}s" ;;
      unsat) z3_verdicts="${z3_verdicts}v" ;;
      *) z3_verdicts="${z3_verdicts}u" ;;
    esac
  done
  end=$(date +%s.%N)
  z3_solved=$(printf '%s' "$z3_verdicts" | tr -d 'u' | wc -c)
  refused=$(printf '%s' "$verdicts" | tr -cd 'r' | wc -c)
  i=1
  while [ "$i" -le "$problems" ]; do
    a=$(printf '%s' "$verdicts" | cut -c "$i")
    b=$(printf '%s' "$z3_verdicts" | cut -c "$i")
    case "$a$b" in
      sv | vs) echo "horn problem $i: teld $a, z3 $b" >&2 ;;
    esac
    i=$((i + 1))
  done
  awk -v f="$family" -v n="$problems" -v s="$solved" -v r="$refused" -v z="$z3_solved" -v a="$secs" -v b="$start" \
    -v e="$end" 'BEGIN { p = e - b; printf "%-6s %8d %6d %7d %6d %9.3f %9.3f %8.2f\n", f, n, s, r, z, a, p, (p > 0 ? a / p : 0) }'
done

echo
printf '%-6s %8s %6s %6s %6s %11s %9s %6s %9s %8s\n' family problems solved safe viol refinements teld_s cvc5 cvc5_s ratio
"$nta_bin" "$work" "${NTA_PROBLEMS:-10}" "${NTA_SECONDS:-5}" | while read -r family index verdict secs refinements obligations; do
  decided=0
  start=$(date +%s.%N)
  if [ "$verdict" != u ]; then
    decided=1
    for o in $obligations; do
      expected=${o##*:}
      answer=$(cvc5 --lang smt2 --tlimit=$((${NTA_SECONDS:-5} * 1000)) "${o%:*}" 2>&1 | head -n 1)
      case "$answer" in
        "$expected") ;;
        sat | unsat)
          decided=0
          echo "nta $family problem $index: teld $verdict, cvc5 $answer on ${o%:*}" >&2
          ;;
        *) decided=0 ;;
      esac
    done
  fi
  end=$(date +%s.%N)
  echo "$family $verdict $secs $refinements $decided $start $end"
done | awk '
  { f = $1; n[f]++; t[f] += $3; r[f] += $4
    if ($2 != "u") solved[f]++
    if ($2 == "s") safe[f]++
    if ($2 == "v") viol[f]++
    if ($5 == 1) { d[f]++; dt[f] += $3; c[f] += $7 - $6 }
    if (!(f in order)) { order[f] = ++families; name[families] = f } }
  END { for (i = 1; i <= families; i++) { f = name[i]
    printf "%-6s %8d %6d %6d %6d %11d %9.3f %6d %9.3f %8.2f\n", f, n[f], solved[f], safe[f], viol[f], r[f], t[f], d[f], c[f],
      (c[f] > 0 ? dt[f] / c[f] : 0) } }'

echo
printf '%-6s %8s %7s %8s %7s %8s %9s %9s %8s\n' family problems exact violated unknown regions mode2_s mode3_s ratio
"$param_bin" "${PARAM_PROBLEMS:-12}" "${PARAM_SECONDS:-10}" |
  while read -r family mode problems exact violated unknown regions secs; do
    if [ "$mode" = 2 ]; then
      m2="$exact $violated $unknown $regions $secs"
      continue
    fi
    # shellcheck disable=SC2086
    set -- $m2
    awk -v f="$family" -v n="$problems" -v e="$1" -v e3="$exact" -v v="$2" -v u="$3" -v u3="$unknown" -v r="$4" \
      -v r3="$regions" -v a="$5" -v b="$secs" 'BEGIN {
        if (b == "-") { printf "%-6s %8d %7s %8d %7s %8s %9.3f %9s %8s\n", f, n, e, v, u, r, a, "-", "-" }
        else { printf "%-6s %8d %7s %8d %7s %8s %9.3f %9.3f %8.2f\n", f, n, e "/" e3, v, u "/" u3, r "/" r3, a, b,
                      (b > 0 ? a / b : 0) }
      }'
  done
