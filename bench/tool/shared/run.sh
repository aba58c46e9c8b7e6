#!/bin/sh
# Costs against the size of small inputs that read an operand or a DEFINE
# more than once at each level (families.py says the families): for each row
# it writes the input, runs the same command with a build before the change
# and with this one, and prints the user CPU seconds of each (one run, at
# most 60 s and 8 GB of address space; a run cut there shows >60), their
# ratio (before / after), the growth of each per level since the family's
# row before (the ratio of the times to the power of one over the levels
# between them; - where a time is under 0.05 s or cut) and the last line
# each printed.
#
#   bench/tool/shared/run.sh BEFORE-teld AFTER-teld [family...]
set -eu
before=$1
after=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
families=${*:-abs max min absdef mux nextdef atnext xor iff fg ports defines nested relays}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The rows: family, sizes, time model and commands (; between them).
rows() {
  case $1 in
    abs) echo "14 15 18|discrete|teld_check_syntax ; teld_check_consistency" ;;
    max | min) echo "14 18 26|discrete|teld_check_syntax ; teld_check_consistency" ;;
    absdef) echo "14 16|discrete|teld_check_syntax ; teld_check_consistency" ;;
    mux) echo "14 16 19|discrete|teld_check_refinement -a bdd ; teld_check_refinement -a bmc -k 10" && echo "16|timed|teld_check_refinement" ;;
    nextdef) echo "16 20 24|discrete|teld_check_refinement -a bmc -k 10 ; teld_check_refinement -a ic3 ; teld_check_consistency" ;;
    atnext) echo "15 20 25 30|discrete|teld_check_consistency ; teld_check_refinement -a bmc -k 10" ;;
    xor) echo "14 18 22 40|discrete|teld_check_consistency ; teld_check_refinement -a bdd ; teld_check_refinement -a ic3" ;;
    iff) echo "12 16 20 40|discrete|teld_check_consistency ; teld_check_refinement -a bdd ; teld_check_refinement -a ic3" ;;
    fg) echo "400 1000|discrete|teld_check_consistency" && echo "1000|timed|teld_check_consistency" && echo "1000|hybrid|teld_check_consistency" ;;
    ports) echo "2500 5000 10000|discrete|teld_check_consistency" ;;
    defines) echo "1000 10000 100000|discrete|teld_check_consistency" ;;
    nested) echo "250 500 1000 2000 5000|discrete|teld_check_consistency ; teld_check_refinement -a bmc -k 3 ; teld_check_refinement -a bdd" ;;
    relays) echo "16 32 64|discrete|teld_check_param_refinement" && echo "8 16 32|timed|teld_check_param_refinement" ;;
  esac
}

run() {
  bin=$1 model=$2 command=$3
  case $model in
    discrete) flag=-teld-discrete-time ;;
    timed) flag=-teld-timed ;;
    *) flag= ;;
  esac
  printf '%s -i in.qct\nquit\n' "$command" >"$work/script"
  status=0
  (cd "$work" && ulimit -v 8000000 && timeout 60 /usr/bin/time -f 'UT %U' -o time "$bin" -quiet $flag <script >out 2>&1) ||
    status=$?
  if [ "$status" -eq 124 ] || ! grep -q '^UT ' "$work/time"; then echo ">60"; else sed -n 's/^UT //p' "$work/time"; fi
}

last() { sed 's/^\(teld > \)*//' "$work/out" | grep -v '^\s*$' | tail -n 1 | cut -c1-60 | sed 's/|/\\|/g'; }

growth() {
  awk -v a="$1" -v b="$2" -v l="$3" 'BEGIN {
    if (a ~ />/ || b ~ />/ || a + 0 < 0.05 || b + 0 < 0.05 || l <= 0) { print "-"; exit }
    printf "%.2f", exp(log(b / a) / l) }'
}

printf '| family | size | time | command | before s | after s | before / after | before x/level | after x/level | before, last line | after, last line |\n'
printf '|---|---:|---|---|---:|---:|---:|---:|---:|---|---|\n'
for family in $families; do
  rows "$family" | while IFS='|' read -r sizes model commands; do
    echo "$commands" | tr ';' '\n' | sed 's/^ *//; s/ *$//' | while read -r command; do
      prev="" pb="" pa=""
      for n in $sizes; do
        python3 "$here/families.py" "$family" "$n" >"$work/in.qct"
        tb=$(run "$before" "$model" "$command")
        lb=$(last)
        ta=$(run "$after" "$model" "$command")
        la=$(last)
        ratio=$(awk -v b="$tb" -v a="$ta" 'BEGIN { if (b ~ />/ || a ~ />/ || a + 0 == 0) print "-"; else printf "%.1f", b / a }')
        gb=- ga=-
        if [ -n "$prev" ]; then
          gb=$(growth "$pb" "$tb" $((n - prev)))
          ga=$(growth "$pa" "$ta" $((n - prev)))
        fi
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$family" "$n" "$model" "$command" "$tb" "$ta" \
          "$ratio" "$gb" "$ga" "$lb" "$la"
        prev=$n pb=$tb pa=$ta
      done
    done
  done
done
