#!/bin/sh
# SMT bmc of a hybrid leaf by bound: the one-clock .pexa leaf of the
# implementation check (x, r and a clock; y repeats x after each discrete
# step), whose contract "after_step" holds, so that every bound up to k is
# searched. Prints the CPU seconds of teld per k, the growth per 10 steps
# and, with --old BINARY, the same on a second teld and the ratio. With
# --z3 DIR, beside each k the CPU seconds of z3 on DIR/kB.smt2 for every
# bound B from 0 to k (each bound's problem of the same unrolling written
# as SMT-LIB 2, see RESULTS.md) and teld / z3. A verdict that differs
# between the builds fails the run.
#
#   bench/tool/hybrid_bmc/run.sh TELD [--old BINARY] [--z3 DIR] [--ks "10 20 30"]
set -eu
teld=$1
shift
old="" z3dir="" ks="10 20 30 40 60 80"
while [ $# -gt 0 ]; do
  case "$1" in
    --old) old=$2; shift 2 ;;
    --z3) z3dir=$2; shift 2 ;;
    --ks) ks=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/Leaf.pexa" <<'PEXA'
MODULE Leaf
VAR
  x : boolean;
  r : boolean;
  clock : continuous;
INIT clock = 0
INVAR clock <= 1
FLOW der(clock) = 1
TRANS next(r) = x
DEFINE
  y := r;

MODULE main
VAR
  Leaf : Leaf;
PEXA
cat >"$work/sys.qct" <<'QCT'
COMPONENT Leaf system
INTERFACE
  INPUT PORT x : boolean;
  OUTPUT PORT y : boolean;
  CONTRACT after_step
    assume : TRUE;
    guarantee : G ((x & X TRUE) -> X y);
QCT

# CPU seconds (user + system) of one run of "$@", its output in $work/out.
cpu() {
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >"$work/out" 2>&1 || true
  awk '{ printf "%.2f", $1 + $2 }' "$work/time"
}

verdict() { grep -o '\[[A-Z ]*OK\]' "$work/out" | tr '\n' ' ' | sed 's/ $//'; }

printf '| k | teld s | growth per 10 steps |'
[ -n "$old" ] && printf ' old s | old / teld |'
[ -n "$z3dir" ] && printf ' z3 s | teld / z3 |'
printf ' verdict |\n|---:|---:|---:|'
[ -n "$old" ] && printf -- '---:|---:|'
[ -n "$z3dir" ] && printf -- '---:|---:|'
printf -- '---|\n'
prev="" prevk=""
for k in $ks; do
  printf 'teld_check_implementation -i %s -I %s -C after_step -a bmc -k %d\nquit\n' "$work/sys.qct" "$work/Leaf.pexa" \
    "$k" >"$work/script"
  t=$(cpu "$teld" -quiet -source "$work/script")
  v=$(verdict)
  growth=$(awk -v t="$t" -v p="$prev" -v k="$k" -v pk="$prevk" \
    'BEGIN { if (p == "" || p == 0) print "-"; else printf "%.2f", (t / p) ^ (10 / (k - pk)) }')
  printf '| %s | %s | %s |' "$k" "$t" "$growth"
  if [ -n "$old" ]; then
    o=$(cpu "$old" -quiet -source "$work/script")
    ov=$(verdict)
    if [ "$ov" != "$v" ]; then
      echo "verdicts differ at k = $k: $v / $ov" >&2
      exit 1
    fi
    printf ' %s | %s |' "$o" "$(awk -v o="$o" -v t="$t" 'BEGIN { printf "%.2f", o / (t > 0 ? t : 0.01) }')"
  fi
  if [ -n "$z3dir" ]; then
    z=0
    b=0
    while [ "$b" -le "$k" ]; do
      zb=$(cpu z3 "$z3dir/k$b.smt2")
      if ! grep -q '^unsat' "$work/out"; then
        echo "z3 did not answer unsat at bound $b" >&2
        exit 1
      fi
      z=$(awk -v a="$z" -v b="$zb" 'BEGIN { printf "%.2f", a + b }')
      b=$((b + 1))
    done
    printf ' %s | %s |' "$z" "$(awk -v z="$z" -v t="$t" 'BEGIN { printf "%.2f", t / (z > 0 ? z : 0.01) }')"
  fi
  printf ' %s |\n' "$v"
  prev=$t prevk=$k
done
