#!/bin/sh
# Fault trees of n wires under a system contract, in the shapes of spec.py
# beside this script: in parallel, behind a 2-of-n voter written as an OR
# of the pairs' ANDs, in series, and behind a 2-of-n voter written as a
# count (one cut set per pair of wires); and, with --shapes chain, the BDD
# fault tree (-a bdd) of n one-step stages `G (i -> X o)` in a row under
# `G (req -> X^n ack)` (the bench/tool/chain specification). Per shape and
# n the CPU seconds of teld_compute_fault_tree, the growth per doubling of
# n against the size before, and an md5 of the gate, event and XML files.
# Given two binaries (the build before a change, then the one after), each
# case runs on both, one after the other: the row gives both times, their
# ratio (after / before), the growth of the second, and "same" when the
# report (its progress marks summed), the gate, event and XML files of the
# two runs are byte for byte the same, else both md5 sums. There is no peer
# that computes fault trees.
#
#   bench/tool/faulttree/run.sh [teld-binary [teld-binary]] [--timeout S] [--shapes "S..."] [n...]
#
# Without a binary it builds teld in a Release tree of its own under
# build/bench-faulttree; the default shapes are parallel, voter, series
# and count, the default sizes 4 16 64 256, and a run is cut after 600 s
# (printed as a time over it).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

given=""
if [ $# -ge 1 ] && [ -x "$1" ]; then
  given=$1
  shift
fi
teld=$(sh "$root/bench/bench_binary.sh" teld bench-faulttree $given)
second=""
if [ -n "$given" ] && [ $# -ge 1 ] && [ -x "$1" ]; then
  second=$1
  shift
fi
# The runs happen in a directory of their own: a relative path would not
# reach the binary from there.
absolute() {
  case $1 in
    /*) echo "$1" ;;
    *) echo "$PWD/$1" ;;
  esac
}
teld=$(absolute "$teld")
[ -z "$second" ] || second=$(absolute "$second")
limit=600
if [ $# -ge 2 ] && [ "$1" = --timeout ]; then
  limit=$2
  shift 2
fi
shapes="parallel voter series count"
if [ $# -ge 2 ] && [ "$1" = --shapes ]; then
  shapes=$2
  shift 2
fi
sizes=${*:-4 16 64 256}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The specification of one shape with n wires (spec.py says the shapes).
spec() {
  python3 "$here/spec.py" "$1" "$2"
}

# One run of binary $1 on the case in $work/$2: its CPU seconds in $t
# (empty when cut or failed, with the reason in $why) and the md5 of its
# trees in $sum.
run_case() {
  status=0
  (cd "$work/$2" && timeout "$limit" /usr/bin/time -f '%U %S' -o time "$1" -quiet -teld-discrete-time \
    <script >out 2>&1) || status=$?
  t=""
  sum=""
  why=""
  if [ "$status" -eq 124 ]; then
    why=">$limit"
  elif [ "$status" -ne 0 ]; then
    why="(exit $status)"
  else
    t=$(awk '{ printf "%.2f", $1 + $2 }' "$work/$2/time")
    sum=$(cd "$work/$2" && cat ./*-gates.txt ./*-events.txt ./*-ft.xml | md5sum | cut -c1-12)
  fi
}

# The report with each run of progress marks " +N" (printed every two
# seconds) replaced by their sum, and the trees after it.
outputs() {
  python3 -c '
import re, sys
text = open(sys.argv[1], errors="replace").read()
sys.stdout.write(re.sub(r"( \+\d+)+", lambda m: " +%d" % sum(int(x) for x in re.findall(r"\d+", m.group(0))), text))
' "$work/$1/out"
  cat "$work/$1"/*-gates.txt "$work/$1"/*-events.txt "$work/$1"/*-ft.xml
}

growth_of() {
  awk -v a="$1" -v b="$2" -v m="$3" -v n="$4" \
    'BEGIN { if (a <= 0) a = 0.005; printf "%.2f", exp(log(b / a) / (log(n / m) / log(2))) }'
}

if [ -n "$second" ]; then
  printf '%-9s %5s %10s %10s %7s %9s  %s\n' shape n before_s after_s ratio growth trees
else
  printf '%-9s %5s %10s %9s  %s\n' shape n cpu_s growth trees_md5
fi
for shape in $shapes; do
  prev_n=""
  prev_t=""
  for n in $sizes; do
    rm -rf "$work/a" "$work/b" && mkdir "$work/a"
    spec "$shape" "$n" >"$work/a/sys.qct"
    algorithm=
    if [ "$shape" = chain ]; then algorithm=" -a bdd"; fi
    printf 'teld_compute_fault_tree -i sys.qct%s\nquit\n' "$algorithm" >"$work/a/script"
    cp -r "$work/a" "$work/b"
    run_case "$teld" a
    t_a=$t sum_a=$sum why_a=$why
    if [ -z "$second" ]; then
      if [ -z "$t_a" ]; then
        printf '%-9s %5d %10s %9s  %s\n' "$shape" "$n" "${why_a%% *}" - "$why_a"
        prev_t=""
        continue
      fi
      growth=-
      [ -z "$prev_t" ] || growth=$(growth_of "$prev_t" "$t_a" "$prev_n" "$n")
      printf '%-9s %5d %10s %9s  %s\n' "$shape" "$n" "$t_a" "$growth" "$sum_a"
      prev_n=$n
      prev_t=$t_a
      continue
    fi
    run_case "$second" b
    t_b=$t sum_b=$sum why_b=$why
    ratio=-
    if [ -n "$t_a" ] && [ -n "$t_b" ]; then
      ratio=$(awk -v a="$t_a" -v b="$t_b" 'BEGIN { if (a <= 0) a = 0.005; printf "%.2f", b / a }')
    fi
    growth=-
    [ -z "$prev_t" ] || [ -z "$t_b" ] || growth=$(growth_of "$prev_t" "$t_b" "$prev_n" "$n")
    if [ -z "$t_a" ] || [ -z "$t_b" ]; then
      trees="${sum_a:-$why_a} ${sum_b:-$why_b}"
    elif [ "$(outputs a | md5sum)" = "$(outputs b | md5sum)" ]; then
      trees="same $sum_b"
    else
      trees="DIFF $sum_a $sum_b"
    fi
    printf '%-9s %5d %10s %10s %7s %9s  %s\n' "$shape" "$n" "${t_a:-${why_a%% *}}" "${t_b:-${why_b%% *}}" "$ratio" \
      "$growth" "$trees"
    prev_n=$n
    prev_t=$t_b
  done
done
