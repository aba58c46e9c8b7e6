#!/bin/sh
# K-Zeno on a step counter: t starts at 0 (or -50) and grows by 1 at every
# step, and is the time port. Every run passes N, stays past it and meets
# N + 1 on its way, so each shape is OK: F (t > N), F G (t > N), F (t =
# N + 1), and F G (t > N) from -50, both on a .duz leaf
# (teld_check_implementation) and as a sub-component's guarantee
# (teld_check_refinement). Prints, for each N, shape and form, the CPU
# seconds of two builds, their ratio (old / new) and their verdicts; a run
# past the time limit shows as ">LIMIT" with no verdict.
#
#   bench/tool/kzeno_steps/run.sh OLD-teld NEW-teld [--limit SECONDS] [N...]
#
# The default sizes are 20 40 60 100 1000; the default limit 60 s. SHAPES
# in the environment keeps some of the shapes (passes settles meets below).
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

shapes=${SHAPES:-passes settles meets below}

# The counter's .duz leaf from the start given.
duz() {
  printf 'MODULE Step\nVAR\n  t : integer;\nASSIGN\n  init(t) := %d;\n  next(t) := t + 1;\n' "$1"
  cat <<'DUZ'

MODULE main
VAR
  Step : Step;
DEFINE
  t := Step.t;
DUZ
}

# The guarantee of a shape at N, and the counter's start.
guarantee() {
  case $1 in
    passes) printf 'F (t > %d)' "$2" ;;
    settles | below) printf 'F G (t > %d)' "$2" ;;
    meets) printf 'F (t = %d)' "$(($2 + 1))" ;;
  esac
}
start() { if [ "$1" = below ]; then echo -50; else echo 0; fi; }

leaf() {
  printf 'COMPONENT Step system\nINTERFACE\n  OUTPUT PORT t : integer;\n'
  printf '  CONTRACT live\n    assume : TRUE;\n    guarantee : %s;\n' "$1"
}

tree() {
  printf 'COMPONENT Sys system\nINTERFACE\n  OUTPUT PORT t : integer;\n'
  printf '  CONTRACT live\n    assume : TRUE;\n    guarantee : %s;\n' "$1"
  printf 'REFINEMENT\n  SUB s : Steps;\n  CONNECTION t := s.t;\n  CONTRACT live REFINEDBY s.g;\n\n'
  printf 'COMPONENT Steps\nINTERFACE\n  OUTPUT PORT t : integer;\n'
  printf '  CONTRACT g\n    assume : TRUE;\n    guarantee : t = %d & G (next(t) = t + 1);\n' "$2"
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

printf '%-6s %-8s %-14s %9s %9s %7s  %s\n' N shape form old_s new_s ratio 'verdicts (old, new)'
for n in $sizes; do
  for shape in $shapes; do
    g=$(guarantee "$shape" "$n")
    s0=$(start "$shape")
    duz "$s0" >"$work/Step.duz"
    leaf "$g" >"$work/step.qct"
    tree "$g" "$s0" >"$work/steps.qct"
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
      awk -v n="$n" -v sh="$shape" -v f="$form" -v o="$old_cpu" -v w="$new_cpu" -v l="$limit" -v ov="$old_verdict" -v nv="$new_verdict" \
        'BEGIN {
           os = (o == "" ? ">" l : o); ns = (w == "" ? ">" l : w);
           ot = (o == "" ? l : o); nt = (w == "" ? l : w);
           r = (nt > 0 ? sprintf("%s%.1f", (o == "" ? ">" : ""), ot / nt) : "-");
           if (nt == 0) r = (o == "" ? ">" : "") "inf";
           printf "%-6d %-8s %-14s %9s %9s %7s  %s, %s\n", n, sh, f, os, ns, r, ov, nv }'
    done
  done
done
