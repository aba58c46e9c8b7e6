#!/bin/sh
# K-Zeno on a step counter: t starts at 0 and grows by 1 at every step,
# and is the time port. Every run passes N, so F (t > N) is OK, both on a
# .duz leaf (teld_check_implementation) and as a sub-component's
# guarantee (teld_check_refinement). Prints, for each N and each form, the
# CPU seconds of two builds, their ratio (old / new) and their verdicts; a
# run past the time limit shows as ">LIMIT" with no verdict.
#
#   bench/tool/kzeno_steps/run.sh OLD-teld NEW-teld [--limit SECONDS] [N...]
#
# The default sizes are 20 40 60 100 1000; the default limit 60 s.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 OLD-teld NEW-teld [--limit SECONDS] [N...]" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
limit=60
if [ $# -ge 2 ] && [ "$1" = --limit ]; then
  limit=$2
  shift 2
fi
sizes=${*:-20 40 60 100 1000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/Step.duz" <<'DUZ'
MODULE Step
VAR
  t : integer;
ASSIGN
  init(t) := 0;
  next(t) := t + 1;

MODULE main
VAR
  Step : Step;
DEFINE
  t := Step.t;
DUZ

leaf() {
  printf 'COMPONENT Step system\nINTERFACE\n  OUTPUT PORT t : integer;\n'
  printf '  CONTRACT live\n    assume : TRUE;\n    guarantee : F (t > %d);\n' "$1"
}

tree() {
  printf 'COMPONENT Sys system\nINTERFACE\n  OUTPUT PORT t : integer;\n'
  printf '  CONTRACT live\n    assume : TRUE;\n    guarantee : F (t > %d);\n' "$1"
  printf 'REFINEMENT\n  SUB s : Steps;\n  CONNECTION t := s.t;\n  CONTRACT live REFINEDBY s.g;\n\n'
  printf 'COMPONENT Steps\nINTERFACE\n  OUTPUT PORT t : integer;\n'
  printf '  CONTRACT g\n    assume : TRUE;\n    guarantee : t = 0 & G (next(t) = t + 1);\n'
}

# CPU seconds of one run ("" past the limit) into $cpu, its verdict into $verdict.
run() {
  binary=$1
  script=$2
  cpu=
  verdict=
  if (cd "$work" && timeout "$limit" /usr/bin/time -f '%U %S' -o "$work/time" "$binary" -quiet \
      -teld-discrete-time <"$script" >"$work/out" 2>&1); then
    cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$work/time")
    verdict=$(grep -o '\[[A-Z ]*\]' "$work/out" | head -1)
  fi
}

printf '%-6s %-14s %9s %9s %7s  %s\n' N form old_s new_s ratio 'verdicts (old, new)'
for n in $sizes; do
  leaf "$n" >"$work/step.qct"
  tree "$n" >"$work/steps.qct"
  printf 'teld_check_implementation -i step.qct -I Step.duz -a kzeno -t t\nquit\n' >"$work/impl"
  printf 'teld_check_refinement -i steps.qct -a kzeno -t t\nquit\n' >"$work/refine"
  for form in implementation refinement; do
    script=$work/impl
    [ "$form" = refinement ] && script=$work/refine
    run "$old" "$script"
    old_cpu=$cpu
    old_verdict=${verdict:-none}
    run "$new" "$script"
    new_cpu=$cpu
    new_verdict=${verdict:-none}
    awk -v n="$n" -v f="$form" -v o="$old_cpu" -v w="$new_cpu" -v l="$limit" -v ov="$old_verdict" -v nv="$new_verdict" \
      'BEGIN {
         os = (o == "" ? ">" l : o); ns = (w == "" ? ">" l : w);
         ot = (o == "" ? l : o); nt = (w == "" ? l : w);
         r = (nt > 0 ? sprintf("%s%.1f", (o == "" ? ">" : ""), ot / nt) : "-");
         if (nt == 0) r = (o == "" ? ">" : "") "inf";
         printf "%-6d %-14s %9s %9s %7s  %s, %s\n", n, f, os, ns, r, ov, nv }'
  done
done
