#!/bin/sh
# Growth of the readers with the size of hostile inputs: for each family and
# size it writes the input, runs one command on it three times and prints
# the least CPU seconds, the ratio to the previous size (the growth per
# doubling when the sizes double) and the last line the command printed.
#
#   bench/tool/sizes/run.sh teld-binary [family...]
#
# Families: big_and (a big_and of 1,000 copies of a big_and of n, syntax
# check), cores (a guarantee listed n times in a consistency, its unsat
# cores), nested (a .pexa leaf holding a chain of n nested modules,
# implementation check by the default engine), and five .pexa leaves
# checked by SMT bmc at bound 1, so that the row is the readers, the
# flattening and the discretisation with the least engine: nested-bmc (the
# nested chain), flat (n sub-modules side by side), clocks (n clocks, each
# with its INIT, INVAR and FLOW line), enum (a location of n values
# stepping round a cycle, one TRANS line per value) and array (an array of
# n continuous variables); and three more by SMT bmc at bound 1: poly (a
# chain of n polynomial flows der(c_k) = c_(k-1) from der(c_0) = 1), word
# (an unused unsigned word of n bits) and range (an unused range 0..n).
# Past the hybrid engines' limits of variables (word bits counted) and of
# range values the row is the refusal.
set -eu
teld=$1
shift
families=${*:-big_and}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

big_and() {
  printf 'COMPONENT Sys system\nINTERFACE\n  INPUT PORT req : boolean;\n'
  printf '  OUTPUT PORT ack : array 0..999 of boolean;\n  CONTRACT c\n    assume : TRUE;\n'
  printf '    guarantee : G (req -> big_and(for 0 <= i < 1000, big_and(for 0 <= j < %d, ack[i] or ack[j])));\n' "$1"
}

cores() {
  printf 'COMPONENT System system\nINTERFACE\n  INPUT PORT a : boolean;\n  CONTRACT c1\n    assume : TRUE;\n'
  printf '    guarantee : G a;\n  CONTRACT c2\n    assume : TRUE;\n    guarantee : F !a;\nREFINEMENT\n'
  printf '  CONSISTENCY NAME dup := c2.GUARANTEE'
  awk -v n="$1" 'BEGIN { for (k = 0; k < n; k++) printf ", c1.GUARANTEE" }'
  printf ';\n'
}

nested() {
  printf 'MODULE M%d\nVAR\n  b : boolean;\nTRANS next(b) = b\n\n' "$1"
  k=$(($1 - 1))
  while [ "$k" -ge 1 ]; do
    printf 'MODULE M%d\nVAR\n  b : boolean;\n  m : M%d;\nTRANS next(b) = b\n\n' "$k" $((k + 1))
    k=$((k - 1))
  done
  printf 'MODULE Leaf\nVAR\n  x : boolean;\n  r : boolean;\n  clock : continuous;\n  m : M1;\n'
  printf 'INIT clock = 0\nINVAR clock <= 1\nFLOW der(clock) = 1\nTRANS next(r) = x\nDEFINE\n  y := r;\n\n'
  printf 'MODULE main\nVAR\n  Leaf : Leaf;\n'
}

# The leaf of the last four families, with the body of $1 of size $2.
pexa_leaf() {
  printf 'MODULE Leaf\nVAR\n  x : boolean;\n  r : boolean;\n  clock : continuous;\n'
  awk -v family="$1" -v n="$2" 'BEGIN {
    if (family == "flat") for (k = 1; k <= n; k++) printf "  m%d : M;\n", k
    if (family == "clocks") for (k = 1; k <= n; k++) printf "  c%d : continuous;\n", k
    if (family == "array") printf "  a : array 1..%d of continuous;\n", n
    if (family == "poly") for (k = 0; k < n; k++) printf "  c%d : continuous;\n", k
    if (family == "word") printf "  w : unsigned word[%d];\n", n
    if (family == "range") printf "  n : 0..%d;\n", n
    if (family == "enum") {
      printf "  loc : {"
      for (k = 0; k < n; k++) printf "%sl%d", (k > 0 ? ", " : ""), k
      printf "};\n"
    }
    printf "INIT clock = 0\nINVAR clock <= 1\nFLOW der(clock) = 1\nTRANS next(r) = x\n"
    if (family == "clocks") for (k = 1; k <= n; k++) printf "INIT c%d = 0\nINVAR c%d <= 1\nFLOW der(c%d) = 1\n", k, k, k
    if (family == "poly") {
      printf "FLOW der(c0) = 1\n"
      for (k = 1; k < n; k++) printf "FLOW der(c%d) = c%d\n", k, k - 1
    }
    if (family == "enum") for (k = 0; k < n; k++) printf "TRANS loc = l%d -> next(loc) = l%d\n", k, (k + 1) % n
    printf "DEFINE\n  y := r;\n\n"
    if (family == "flat") printf "MODULE M\nVAR\n  b : boolean;\nTRANS next(b) = b\n\n"
    printf "MODULE main\nVAR\n  Leaf : Leaf;\n"
  }'
}

leaf_contract() {
  printf 'COMPONENT Leaf system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n'
  printf '  CONTRACT after_step\n    assume : TRUE;\n    guarantee : G ((x & X TRUE) -> X y);\n'
}

# The least CPU seconds of three runs of the script on teld; a run past
# BENCH_TIMEOUT seconds (300 by default) or BENCH_MEMORY kilobytes of
# virtual memory (8 GB) ends the row's runs, shown as "> limit".
least() {
  best=
  for _ in 1 2 3; do
    if ! (ulimit -v "${BENCH_MEMORY:-8000000}"; /usr/bin/time -f '%U %S' -o "$work/time" \
      timeout "${BENCH_TIMEOUT:-300}" "$teld" -quiet "$@" <"$work/script" >"$work/out" 2>&1); then
      if grep -q 'status 124\|signal\|status 13[4-9]' "$work/time"; then
        echo "> limit"
        return
      fi
    fi
    t=$(awk '/^[0-9.]+ [0-9.]+$/ { printf "%.2f", $1 + $2 }' "$work/time")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

row() {
  family=$1 n=$2 t=$3 prev=$4
  ratio=$(awk -v t="$t" -v p="$prev" 'BEGIN { if (p == "" || p == 0 || t !~ /^[0-9.]+$/ || p !~ /^[0-9.]+$/) print "-"; else printf "%.2f", t / p }')
  last=$(sed 's/^\(teld > \)*//' "$work/out" | grep -v '^\s*$' | tail -n 1 | cut -c1-70)
  printf '| %s | %s | %s | %s | %s |\n' "$family" "$n" "$t" "$ratio" "$last"
}

printf '| family | n | CPU s (least of 3) | ratio to previous | last line |\n|---|---:|---:|---:|---|\n'
for family in $families; do
  prev=
  case $family in
    big_and)
      for n in 40 80 160 320; do
        big_and "$n" >"$work/in.qct"
        printf 'teld_check_syntax -i %s\nquit\n' "$work/in.qct" >"$work/script"
        t=$(least)
        row big_and "1000x$n" "$t" "$prev"
        prev=$t
      done
      ;;
    cores)
      for n in 25 50 100 200; do
        cores "$n" >"$work/in.qct"
        printf 'teld_check_validation_prop -i %s -P dup -u\nquit\n' "$work/in.qct" >"$work/script"
        t=$(least -teld-discrete-time)
        row cores "$n" "$t" "$prev"
        prev=$t
      done
      ;;
    nested)
      leaf_contract >"$work/sys.qct"
      for n in 125 250 500 1000; do
        nested "$n" >"$work/Leaf.pexa"
        printf 'teld_check_implementation -i %s -I %s -C after_step\nquit\n' "$work/sys.qct" "$work/Leaf.pexa" \
          >"$work/script"
        t=$(least)
        row nested "$n" "$t" "$prev"
        prev=$t
      done
      ;;
    nested-bmc | flat | clocks | enum | array | poly | word | range)
      leaf_contract >"$work/sys.qct"
      case $family in
        array) sizes="2500 5000 10000 100000" ;;
        poly) sizes="4 8 16 32 64" ;;
        word) sizes="500 1000 2000 10000" ;;
        range) sizes="4096 8192 16384 100000 1000000" ;;
        clocks) sizes="250 500 1000 2000 5000" ;;
        nested-bmc) sizes="250 500 1000 2000 4000" ;;
        *) sizes="250 500 1000 2000" ;;
      esac
      for n in $sizes; do
        if [ "$family" = nested-bmc ]; then nested "$n" >"$work/Leaf.pexa"; else pexa_leaf "$family" "$n" >"$work/Leaf.pexa"; fi
        printf 'teld_check_implementation -i %s -I %s -C after_step -a bmc -k 1\nquit\n' "$work/sys.qct" \
          "$work/Leaf.pexa" >"$work/script"
        t=$(least)
        row "$family" "$n" "$t" "$prev"
        prev=$t
      done
      ;;
  esac
done
