#!/bin/sh
# Costs against the size of the input for the limits of the parametric
# commands, the discrete bounded operators and the tightening: for each
# family and size it writes the input, runs the same command with a build
# before the change and with this one, and prints the seconds (wall clock,
# one run, at most 300 s and 8 GB of address space), the growth per
# doubling of each (the sizes double) and the last line each printed.
#
#   bench/tool/limits/run.sh BEFORE-teld AFTER-teld [family...]
#
# Families: bound (G (req -> F [0, B] ack) refined by the same over a leaf,
# teld_check_refinement in discrete time), tighten (a stage guarantee with
# one conjunct listed N times, teld_tighten_contract_refinement; N grows by
# one), chain (the relay chain of docs/parametric.md instantiated for n,
# teld_instantiate_parametric_arch -p), assign (the chain's n assigned K
# times in a -I file) and range (the chain with PARAMETER n : 1..R,
# teld_instantiate_automatically_arch -b 3).
set -eu
before=$1
after=$2
shift 2
families=${*:-bound tighten chain assign range}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

chain() {
  printf 'COMPONENT Chain system\nINTERFACE\n  PARAMETER n : 1..%d;\n' "$1"
  printf '  INPUT PORT hot : boolean;\n  OUTPUT PORT alarm : boolean;\n  CONTRACT in_two\n    assume : TRUE;\n'
  printf '    guarantee : G (hot -> X X alarm);\nREFINEMENT\n  SUB s : array (n) of Relay;\n'
  printf '  CONNECTION s[0].x := hot;\n  CONNECTION s[i].x := s[i - 1].y for 1 <= i < n;\n'
  printf '  CONNECTION alarm := s[n - 1].y;\n  CONTRACT in_two REFINEDBY s[i].pass for 0 <= i < n;\n\n'
  printf 'COMPONENT Relay\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n  CONTRACT pass\n'
  printf '    assume : TRUE;\n    guarantee : G (x -> X y);\n'
}

bound() {
  printf 'COMPONENT Sys system\nINTERFACE\n  INPUT PORT req : boolean;\n  OUTPUT PORT ack : boolean;\n'
  printf '  CONTRACT c\n    assume : TRUE;\n    guarantee : G (req -> F [0, %s] ack);\nREFINEMENT\n' "$1"
  printf '  SUB a : Leaf;\n  CONNECTION a.i := req;\n  CONNECTION ack := a.o;\n  CONTRACT c REFINEDBY a.d;\n\n'
  printf 'COMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n  CONTRACT d\n'
  printf '    assume : TRUE;\n    guarantee : G (i -> F [0, %s] o);\n' "$1"
}

tighten() {
  printf 'COMPONENT System system\nINTERFACE\n  INPUT PORT req : boolean;\n  OUTPUT PORT ack : boolean;\n'
  printf '  CONTRACT w\n    assume : TRUE;\n    guarantee : G (req -> X X ack);\nREFINEMENT\n'
  printf '  SUB a : Stage;\n  SUB b : Stage;\n  CONNECTION a.i := req;\n  CONNECTION b.i := a.o;\n'
  printf '  CONNECTION ack := b.o;\n  CONTRACT w REFINEDBY a.d, b.d;\n\n'
  printf 'COMPONENT Stage\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n  CONTRACT d\n'
  printf '    assume : TRUE;\n    guarantee : G (i -> X o)'
  awk -v n="$1" 'BEGIN { for (k = 1; k < n; k++) printf " & G (i -> X o)" }'
  printf ';\n'
}

# Seconds of one run of the script by teld $1 (in a fresh directory), the
# rest of the arguments teld's; the output is left in $work/out.
run() {
  t=$1
  shift
  rm -rf "$work/cwd" && mkdir "$work/cwd" && cp "$work"/in.* "$work/cwd/" 2>/dev/null || true
  start=$(date +%s.%N)
  (cd "$work/cwd" && ulimit -v 8000000 && timeout 300 "$t" -quiet "$@" <"$work/script" >"$work/out" 2>&1) || true
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
}

# The last line printed; for a tightening, the number of solutions.
last() {
  if [ "$family" = tighten ]; then
    echo "$(grep -c "Tighten Result N" "$work/out" || true) solutions"
    return
  fi
  sed 's/^\(teld > \)*//' "$work/out" | grep -v '^\s*$' | tail -n 1 | cut -c1-60
}

growth() {
  awk -v t="$1" -v p="$2" 'BEGIN { if (p == "" || p == 0) print "-"; else printf "%.2f", t / p }'
}

# One row: the family, the size, then each build's seconds, growth and
# last line; prev_b and prev_a carry the previous row's seconds.
row() {
  family=$1 n=$2
  shift 2
  tb=$(run "$before" "$@")
  lb=$(last)
  ta=$(run "$after" "$@")
  la=$(last)
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$family" "$n" "$tb" "$(growth "$tb" "$prev_b")" "$ta" \
    "$(growth "$ta" "$prev_a")" "$lb" "$la"
  prev_b=$tb prev_a=$ta
}

printf '| family | size | before s | before growth | after s | after growth | before, last line | after, last line |\n'
printf '|---|---:|---:|---:|---:|---:|---|---|\n'
for family in $families; do
  prev_b= prev_a=
  case $family in
    bound)
      for b in 1000 2000 4000 8000 100000 2147483647; do
        bound "$b" >"$work/in.qct"
        printf 'teld_check_refinement -i in.qct\nquit\n' >"$work/script"
        row bound "$b" -teld-discrete-time
      done
      ;;
    tighten)
      for n in 2 3 4 5 6; do
        tighten "$n" >"$work/in.qct"
        printf 'teld_tighten_contract_refinement -i in.qct -C w\nquit\n' >"$work/script"
        row tighten "$n" -teld-discrete-time
      done
      ;;
    chain)
      chain 1048576 >"$work/in.qct"
      for n in 20000 40000 80000 160000 1048576; do
        printf 'teld_instantiate_parametric_arch -i in.qct -p "n = %d" -o out.qct\nquit\n' "$n" >"$work/script"
        row chain "$n" -teld-discrete-time
      done
      ;;
    assign)
      chain 1048576 >"$work/in.qct"
      for k in 25000 50000 100000 200000; do
        awk -v k="$k" 'BEGIN { for (i = 0; i < k; i++) print "n = 3" (i < k - 1 ? "," : "") }' >"$work/in.txt"
        printf 'teld_instantiate_parametric_arch -i in.qct -I in.txt -o out.qct\nquit\n' >"$work/script"
        row assign "$k" -teld-discrete-time
      done
      ;;
    range)
      for r in 4096 8192 16384 32768 65536 1048576; do
        chain "$r" >"$work/in.qct"
        printf 'teld_instantiate_automatically_arch -i in.qct -b 3\nquit\n' >"$work/script"
        row range "$r" -teld-discrete-time
      done
      ;;
  esac
done
