#!/bin/sh
# Wide boolean specifications under the dynamic BDD reordering that the
# discrete checks switch on: per family and size the least CPU seconds of
# three runs of each teld binary given (before and after a change, run one
# after the other for every size), the growth per doubling of the size and
# an md5 of what the command printed (and of the fault tree's gates), so
# that two builds are compared on their answers as well as on their time. No peer reorders these models;
# the package's own speed beside BuDDy is bench/bdd.
#
#   bench/tool/reorder/run.sh [--timeout S] teld-binary [teld-binary...] -- family [n...]
#
# Families:
#   wide     teld_check_consistency of n boolean ports, inputs i_k and
#            outputs o_k declared in turn, guarantee G (i0 -> o0) & ...
#   param    teld_check_param_refinement of a chain of n relays, n a
#            parameter of 1..n (the examples/relays.qct shape, G (x -> y))
#   cores    teld_check_validation_prop -u of a consistency a0, n links
#            G (a_k -> X a_k+1), G !a_n: one core of all n + 2 formulas
#   ftchain  teld_compute_fault_tree -a bdd of the one-step chain of n
#            stages of bench/tool/chain
# A run past the timeout (default 120 s) is printed as ">S".
set -eu
limit=120
if [ "${1:-}" = --timeout ]; then
  limit=$2
  shift 2
fi
binaries=""
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  binaries="$binaries $1"
  shift
done
[ "${1:-}" = -- ] && shift
family=${1:?family: wide, param, cores or ftchain}
shift
sizes=${*:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The specification of one family and size.
spec() {
  python3 - "$1" "$2" <<'PY'
import sys
kind, n = sys.argv[1], int(sys.argv[2])
if kind == "wide":
    m = n // 2
    ports = "\n".join(f"  INPUT PORT i{k} : boolean;\n  OUTPUT PORT o{k} : boolean;" for k in range(m))
    g = " & ".join(f"G (i{k} -> o{k})" for k in range(m))
    print(f"COMPONENT Sys system\nINTERFACE\n{ports}\n  CONTRACT c\n    assume : TRUE;\n    guarantee : {g};")
elif kind == "param":
    print(f"""COMPONENT Chain system
INTERFACE
  PARAMETER n : 1..{n};
  INPUT PORT hot : boolean;
  OUTPUT PORT alarm : boolean;
  CONTRACT in_time
    assume : TRUE;
    guarantee : G (hot -> alarm);
REFINEMENT
  SUB s : array (n) of Relay;
  CONNECTION s[0].x := hot;
  CONNECTION s[i].x := s[i - 1].y for 1 <= i < n;
  CONNECTION alarm := s[n - 1].y;
  CONTRACT in_time REFINEDBY s[i].pass for 0 <= i < n;

COMPONENT Relay
INTERFACE
  INPUT PORT x : boolean;
  OUTPUT PORT y : boolean;
  CONTRACT pass
    assume : TRUE;
    guarantee : G (x -> y);""")
elif kind == "cores":
    ports = "\n".join(f"  INPUT PORT a{k} : boolean;" for k in range(n + 1))
    cs = ["  CONTRACT start\n    assume : TRUE;\n    guarantee : a0;"]
    cs += [f"  CONTRACT l{k}\n    assume : TRUE;\n    guarantee : G (a{k} -> X a{k + 1});" for k in range(n)]
    cs.append(f"  CONTRACT stop\n    assume : TRUE;\n    guarantee : G !a{n};")
    names = ", ".join(["start.GUARANTEE"] + [f"l{k}.GUARANTEE" for k in range(n)] + ["stop.GUARANTEE"])
    print(f"COMPONENT System system\nINTERFACE\n{ports}\n" + "\n".join(cs) +
          f"\nREFINEMENT\n  CONSISTENCY NAME chain := {names};")
else:
    out = ["COMPONENT Pipeline system", "INTERFACE", "  INPUT PORT req : boolean;", "  OUTPUT PORT ack : boolean;",
           "  CONTRACT delivery", "    assume : TRUE;", "    guarantee : G (req ->" + " X" * n + " ack);", "REFINEMENT"]
    out += [f"  SUB s{k} : Stage;" for k in range(1, n + 1)]
    out.append("  CONNECTION s1.i := req;")
    out += [f"  CONNECTION s{k}.i := s{k - 1}.o;" for k in range(2, n + 1)]
    out.append(f"  CONNECTION ack := s{n}.o;")
    out.append("  CONTRACT delivery REFINEDBY " + ", ".join(f"s{k}.step" for k in range(1, n + 1)) + ";")
    out += ["", "COMPONENT Stage", "INTERFACE", "  INPUT PORT i : boolean;", "  OUTPUT PORT o : boolean;",
            "  CONTRACT step", "    assume : TRUE;", "    guarantee : G (i -> X o);"]
    print("\n".join(out))
PY
}

case $family in
  wide) sizes=${sizes:-128 256 512 1024} command='teld_check_consistency -i spec.qct' ;;
  param) sizes=${sizes:-32 64 128 256} command='teld_check_param_refinement -i spec.qct' ;;
  cores) sizes=${sizes:-16 32 64 128} command='teld_check_validation_prop -i spec.qct -P chain -u' ;;
  ftchain) sizes=${sizes:-8 16 24 32} command='teld_compute_fault_tree -i spec.qct -a bdd' ;;
  *) echo "unknown family $family" >&2 && exit 2 ;;
esac

printf '| binary | %s n | CPU s (least of 3) | growth per doubling | output md5 |\n|---|---:|---:|---:|---|\n' "$family"
for b in $binaries; do eval "prev_$(echo "$b" | md5sum | cut -c1-8)="; done
for n in $sizes; do
  for b in $binaries; do
    key=prev_$(echo "$b" | md5sum | cut -c1-8)
    best=""
    for _ in 1 2 3; do
      rm -rf "$work/run" && mkdir "$work/run"
      spec "$family" "$n" >"$work/run/spec.qct"
      printf '%s\nquit\n' "$command" >"$work/run/script"
      status=0
      (cd "$work/run" && timeout "$limit" /usr/bin/time -f '%U %S' -o time "$b" -quiet -teld-discrete-time \
        <script >out 2>&1) || status=$?
      if [ "$status" -ne 0 ]; then
        best=">$limit"
        break
      fi
      t=$(awk '{ printf "%.2f", $1 + $2 }' "$work/run/time")
      if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    sum=-
    # The progress marks ("[(1). +43 +23...") vary from run to run; the
    # verdicts, cores and trees do not.
    [ -f "$work/run/out" ] &&
      sum=$(cat "$work/run/out" "$work/run"/*-gates.txt 2>/dev/null | grep -v '^ *\[(' | md5sum | cut -c1-12)
    prev=$(eval echo "\${$key}")
    growth=-
    case $best in
      ">"*) eval "$key=" ;;
      *)
        if [ -n "$prev" ]; then
          growth=$(awk -v a="${prev#* }" -v b="$best" -v m="${prev%% *}" -v n="$n" \
            'BEGIN { if (a <= 0) a = 0.005; printf "%.2f", exp(log(b / a) / (log(n / m) / log(2))) }')
        fi
        eval "$key=\"$n $best\""
        ;;
    esac
    printf '| %s | %s | %s | %s | %s |\n' "$b" "$n" "$best" "$growth" "$sum"
  done
done
