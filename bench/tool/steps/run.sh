#!/bin/sh
# Costs against the size of the input for the discrete steps of a formula
# and for the blanks of a comment in a .duz: for each family and size it
# writes the input, runs the same command with a build before the change
# and with this one, and prints the seconds (wall clock, one run, at most
# 60 s and 8 GB of address space), their ratio (before / after) and the
# last line each printed.
#
#   bench/tool/steps/run.sh BEFORE-teld AFTER-teld [family...]
#
# Families, on the two-stage pipeline of the examples (teld_check_refinement
# in discrete time): bound (G (req -> F [0, B] ack)), until (req U [0, B]
# ack), next (G (req -> X ... X ack) with k X), nested (four bounds of n
# nested, G [0, n] F [0, n] G [0, n] F [0, n] ack); and comment (the
# implementation check of the pipeline's Stage by examples/Stage.duz with n
# blanks inside a -- comment).
set -eu
before=$1
after=$2
shift 2
families=${*:-bound until next nested comment}
root=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pipeline with its guarantee replaced by $1.
pipeline() {
  sed "s/guarantee : G (req -> X X ack);/guarantee : $1;/" "$root/examples/pipeline.qct"
}

xs() { awk -v n="$1" 'BEGIN { for (k = 0; k < n; k++) printf "X " }'; }

run() {
  t=$1
  shift
  rm -rf "$work/cwd" && mkdir "$work/cwd" && cp "$work"/in.* "$work/cwd/" 2>/dev/null || true
  start=$(date +%s.%N)
  (cd "$work/cwd" && ulimit -v 8000000 && timeout 60 "$t" -quiet "$@" <"$work/script" >"$work/out" 2>&1) || true
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
}

last() { sed 's/^\(teld > \)*//' "$work/out" | grep -v '^\s*$' | tail -n 1 | cut -c1-70; }

row() {
  family=$1 n=$2
  shift 2
  tb=$(run "$before" "$@")
  lb=$(last)
  ta=$(run "$after" "$@")
  la=$(last)
  ratio=$(awk -v b="$tb" -v a="$ta" 'BEGIN { if (a == 0) print "-"; else printf "%.1f", b / a }')
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$family" "$n" "$tb" "$ta" "$ratio" "$lb" "$la"
}

printf '| family | size | before s | after s | before / after | before, last line | after, last line |\n'
printf '|---|---:|---:|---:|---:|---|---|\n'
for family in $families; do
  case $family in
    bound | until)
      for b in 250 500 1000 2000 4000 16384; do
        if [ "$family" = bound ]; then pipeline "G (req -> F [0, $b] ack)"; else pipeline "req U [0, $b] ack"; fi >"$work/in.qct"
        printf 'teld_check_refinement -i in.qct\nquit\n' >"$work/script"
        row "$family" "$b" -teld-discrete-time
      done
      ;;
    next)
      for k in 100 300 512 600 3000; do
        pipeline "G (req -> $(xs "$k")ack)" >"$work/in.qct"
        printf 'teld_check_refinement -i in.qct\nquit\n' >"$work/script"
        row next "$k" -teld-discrete-time
      done
      ;;
    nested)
      for n in 10 16 20 30 100; do
        pipeline "G [0, $n] F [0, $n] G [0, $n] F [0, $n] ack" >"$work/in.qct"
        printf 'teld_check_refinement -i in.qct\nquit\n' >"$work/script"
        row nested "$n" -teld-discrete-time
      done
      ;;
    comment)
      cp "$root/examples/pipeline.qct" "$work/in.qct"
      for n in 5000 10000 20000 40000 100000; do
        awk -v n="$n" 'NR == 1 { printf "%s", $0; for (k = 0; k < n; k++) printf " "; print "end"; next } { print }' \
          "$root/examples/Stage.duz" >"$work/in.duz"
        printf 'teld_check_implementation -i in.qct -I in.duz -c Stage -a bdd\nquit\n' >"$work/script"
        row comment "$n" -teld-discrete-time
      done
      ;;
  esac
done
