#!/bin/sh
# Fault trees of three architectures of n wires (each `G (i -> o)`) under a
# system `G (x -> y)`: in parallel (y the OR of the outputs), behind a 2-of-n
# voter (y the OR of every pair's AND) and in series; and, with --shapes
# chain, the BDD fault tree (-a bdd) of n one-step stages `G (i -> X o)` in
# a row under `G (req -> X^n ack)` (the bench/tool/chain specification). Per shape and n the
# CPU seconds of teld_compute_fault_tree, the growth per doubling of n
# against the size before, and an md5 of the gate, event and XML files, so
# that two builds can be compared on their trees as well as on their time.
# There is no peer that computes fault trees.
#
#   bench/tool/faulttree/run.sh [teld-binary] [--timeout S] [--shapes "S..."] [n...]
#
# Without a binary it builds teld in a Release tree of its own under
# build/bench-faulttree; the default sizes are 4 16 64 256 and a run is cut
# after 600 s (printed as a time over it).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

given=""
if [ $# -ge 1 ] && [ -x "$1" ]; then
  given=$1
  shift
fi
teld=$(sh "$root/bench/bench_binary.sh" teld bench-faulttree $given)
# The runs happen in a directory of their own: a relative path would not
# reach the binary from there.
case $teld in
  /*) ;;
  *) teld=$PWD/$teld ;;
esac
limit=600
if [ $# -ge 2 ] && [ "$1" = --timeout ]; then
  limit=$2
  shift 2
fi
shapes="parallel voter series"
if [ $# -ge 2 ] && [ "$1" = --shapes ]; then
  shapes=$2
  shift 2
fi
sizes=${*:-4 16 64 256}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The specification of one shape with n wires.
spec() {
  python3 - "$1" "$2" <<'PY'
import sys
shape, n = sys.argv[1], int(sys.argv[2])
if shape == "chain":
    xs = " X" * n
    subs = "\n".join(f"  SUB s{k} : Stage;" for k in range(1, n + 1))
    links = "\n".join(f"  CONNECTION s{k}.i := s{k - 1}.o;" for k in range(2, n + 1))
    refs = ", ".join(f"s{k}.step" for k in range(1, n + 1))
    print(f"""COMPONENT Pipeline system
INTERFACE
  INPUT PORT req : boolean;
  OUTPUT PORT ack : boolean;
  CONTRACT delivery
    assume : TRUE;
    guarantee : G (req ->{xs} ack);
REFINEMENT
{subs}
  CONNECTION s1.i := req;
{links}
  CONNECTION ack := s{n}.o;
  CONTRACT delivery REFINEDBY {refs};

COMPONENT Stage
INTERFACE
  INPUT PORT i : boolean;
  OUTPUT PORT o : boolean;
  CONTRACT step
    assume : TRUE;
    guarantee : G (i -> X o);
""")
    sys.exit(0)
subs = []
for k in range(n):
    subs.append(f"  SUB w{k} : Wire;")
    if shape == "series" and k > 0:
        subs.append(f"  CONNECTION w{k}.i := w{k - 1}.o;")
    else:
        subs.append(f"  CONNECTION w{k}.i := x;")
if shape == "parallel":
    y = " | ".join(f"w{k}.o" for k in range(n))
elif shape == "voter":
    y = " | ".join(f"(w{i}.o & w{j}.o)" for i in range(n) for j in range(i + 1, n))
else:
    y = f"w{n - 1}.o"
refs = ", ".join(f"w{k}.d" for k in range(n))
body = "\n".join(subs)
print(f"""COMPONENT Sys system
INTERFACE
  INPUT PORT x : boolean;
  OUTPUT PORT y : boolean;
  CONTRACT c
    assume : TRUE;
    guarantee : G (x -> y);
REFINEMENT
{body}
  CONNECTION y := {y};
  CONTRACT c REFINEDBY {refs};

COMPONENT Wire
INTERFACE
  INPUT PORT i : boolean;
  OUTPUT PORT o : boolean;
  CONTRACT d
    assume : TRUE;
    guarantee : G (i -> o);
""")
PY
}

printf '%-9s %5s %10s %9s  %s\n' shape n cpu_s growth trees_md5
for shape in $shapes; do
  prev_n=""
  prev_t=""
  for n in $sizes; do
    rm -rf "$work/run" && mkdir "$work/run"
    spec "$shape" "$n" >"$work/run/sys.qct"
    algorithm=
    if [ "$shape" = chain ]; then algorithm=" -a bdd"; fi
    printf 'teld_compute_fault_tree -i sys.qct%s\nquit\n' "$algorithm" >"$work/run/script"
    status=0
    (cd "$work/run" && timeout "$limit" /usr/bin/time -f '%U %S' -o time "$teld" -quiet -teld-discrete-time \
      <script >out 2>&1) || status=$?
    if [ "$status" -ne 0 ]; then
      printf '%-9s %5d %10s %9s  %s\n' "$shape" "$n" ">$limit" - "(exit $status)"
      prev_t=""
      continue
    fi
    t=$(awk '{ printf "%.2f", $1 + $2 }' "$work/run/time")
    sum=$(cd "$work/run" && cat ./*-gates.txt ./*-events.txt ./*-ft.xml | md5sum | cut -c1-12)
    growth=-
    if [ -n "$prev_t" ]; then
      growth=$(awk -v a="$prev_t" -v b="$t" -v m="$prev_n" -v n="$n" \
        'BEGIN { if (a <= 0) a = 0.005; printf "%.2f", exp(log(b / a) / (log(n / m) / log(2))) }')
    fi
    printf '%-9s %5d %10s %9s  %s\n' "$shape" "$n" "$t" "$growth" "$sum"
    prev_n=$n
    prev_t=$t
  done
done
