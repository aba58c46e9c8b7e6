#!/bin/sh
# Costs against the size of the input for the discrete steps of a formula,
# and for comments, long tokens and PSL properties of a .duz: for each
# family and size it writes the input, runs the same command with a build
# before the change and with this one, and prints the seconds (wall clock,
# one run, at most 60 s and 8 GB of address space), their ratio (before /
# after) and the last line each printed.
#
#   bench/tool/steps/run.sh BEFORE-teld AFTER-teld [family...]
#
# Families, on the two-stage pipeline of the examples (teld_check_refinement
# in discrete time): bound (G (req -> F [0, B] ack)), until (req U [0, B]
# ack), next (G (req -> X ... X ack) with k X), nested (four bounds of n
# nested, G [0, n] F [0, n] G [0, n] F [0, n] ack); comment (the
# implementation check of the pipeline's Stage by examples/Stage.duz with n
# blanks inside a -- comment); bytes (the same check with n vertical tabs,
# letters, bytes 0xE9, NULs or base64 text in the comment, or an n-letter
# name outside it, and the same of examples/Stage.pexa in hybrid time and
# the syntax check of the pipeline with NULs in a comment); and psl (the
# same check with a PSL property in the .duz: nested replicators, a
# next_event_a range, a replicated SERE count, an n-letter comment or name
# in the property). Then: deep (G (req -> G [0, b] F [0, b] ...
# ack), d bounds of b nested; size b^d), pair (G (G [0, a] F [0, b] ack)),
# zero (n bounds of 0 nested over ack), check (the formulas of one check:
# F [0, n] or n X assumed and guaranteed by the pipeline, agf and agx, or
# also assumed and guaranteed by its stages, allf and allx) and validation
# (teld_check_validation_prop of ENTAILMENT G (req -> F [0, B] ack) BY
# delivery.GUARANTEE).
set -eu
before=$1
after=$2
shift 2
families=${*:-bound until next nested comment bytes psl deep pair zero check validation}
root=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pipeline with its guarantee replaced by $1, and its assumption, its
# stage's assumption and guarantee by $2, $3 and $4 when given.
pipeline() {
  sed -e "s/guarantee : G (req -> X X ack);/guarantee : $1;/" \
    -e "0,/assume : TRUE;/s//assume : ${2:-TRUE};/" \
    -e "/COMPONENT Stage/,\$ s/assume : TRUE;/assume : ${3:-TRUE};/" \
    -e "s/guarantee : G (i -> X o);/guarantee : ${4:-G (i -> X o)};/" "$root/examples/pipeline.qct"
}

# d bounds of b nested, G and F in turn.
nest() { awk -v b="$1" -v d="$2" 'BEGIN { for (k = 0; k < d; k++) printf "%s [0, %d] ", k % 2 ? "F" : "G", b }'; }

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
    deep)
      for bd in 1:8 1:16 1:21 1:24 1:32 2:12 2:14 2:16 4:8 4:10 16:4 30:4 40:4; do
        b=${bd%:*} d=${bd#*:}
        pipeline "G (req -> $(nest "$b" "$d")ack)" >"$work/in.qct"
        printf 'teld_check_refinement -i in.qct\nquit\n' >"$work/script"
        row deep "$b^$d" -teld-discrete-time
      done
      ;;
    pair)
      for ab in 128:128 170:170 256:1 1:256; do
        pipeline "G (G [0, ${ab%:*}] F [0, ${ab#*:}] ack)" >"$work/in.qct"
        printf 'teld_check_refinement -i in.qct\nquit\n' >"$work/script"
        row pair "$ab" -teld-discrete-time
      done
      ;;
    zero)
      for n in 15 100; do
        pipeline "$(nest 0 "$n")ack" >"$work/in.qct"
        printf 'teld_check_refinement -i in.qct\nquit\n' >"$work/script"
        row zero "$n" -teld-discrete-time
      done
      ;;
    check)
      for kn in agf:128 agf:512 agx:100 agx:128 agx:512 allf:512 allx:300; do
        n=${kn#*:}
        case ${kn%:*} in
          agf) pipeline "G (req -> F [0, $n] ack)" "G (req -> F [0, $n] req)" ;;
          agx) pipeline "G (req -> $(xs "$n")ack)" "G (req -> $(xs "$n")req)" ;;
          allf) pipeline "G (req -> F [0, $n] ack)" TRUE "G (i -> F [0, $n] i)" "G (i -> F [0, $n] o)" ;;
          allx) pipeline "G (req -> $(xs "$n")ack)" TRUE "G (i -> $(xs "$n")i)" "G (i -> $(xs "$n")o)" ;;
        esac >"$work/in.qct"
        printf 'teld_check_refinement -i in.qct\nquit\n' >"$work/script"
        row check "$kn" -teld-discrete-time
      done
      ;;
    validation)
      for b in 500 1000 4000; do
        pipeline "G (req -> X X ack)" |
          sed "s/REFINEDBY first.step, second.step;/&\n  ENTAILMENT NAME e := G (req -> F [0, $b] ack) BY delivery.GUARANTEE;/" \
            >"$work/in.qct"
        printf 'teld_check_validation_prop -i in.qct\nquit\n' >"$work/script"
        row validation "$b" -teld-discrete-time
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
    bytes)
      cp "$root/examples/pipeline.qct" "$work/in.qct"
      for item in vtab:1000000 vtab:2000000 vtab:4000000 letter:4000000 e9:4000000 base64:1000000 \
        nul:10000 nul:30000 nul:100000 nul:1000000 name:4000000 pexa-name:4000000 pexa-nul:100000 qct-nul:100000; do
        kind=${item%%:*} n=${item#*:}
        rm -f "$work"/in.*
        cp "$root/examples/pipeline.qct" "$work/in.qct"
        python3 - "$kind" "$n" "$root" "$work" <<'PY'
import base64, os, sys
kind, n, root, work = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
stage = open(root + '/examples/Stage.duz', 'rb').read()
fill = {'vtab': b'\v' * n, 'letter': b'a' * n, 'e9': b'\xe9' * n, 'nul': b'\0' * n,
        'base64': base64.b64encode(os.urandom(n * 3 // 4))[:n]}
if kind in fill:
    open(work + '/in.duz', 'wb').write(b'-- ' + fill[kind] + b'\n' + stage)
elif kind == 'name':
    open(work + '/in.duz', 'wb').write(stage + b'  z' + b'a' * n + b' := Stage.o;\n')
elif kind.startswith('pexa'):
    pexa = open(root + '/examples/Stage.pexa', 'rb').read()
    extra = b'  z' + b'a' * n + b' := held;\n' if kind == 'pexa-name' else b'-- ' + b'\0' * n + b'\n'
    open(work + '/in.pexa', 'wb').write(pexa.replace(b'  o := held;\n', b'  o := held;\n' + extra))
else:
    qct = open(work + '/in.qct', 'rb').read()
    open(work + '/in.qct', 'wb').write(b'-- ' + b'\0' * n + b'\n' + qct)
PY
        case $kind in
          pexa-*)
            printf 'teld_check_implementation -i in.qct -I in.pexa -c Stage\nquit\n' >"$work/script"
            row "bytes $kind" "$n"
            ;;
          qct-*)
            printf 'teld_check_syntax -i in.qct\nquit\n' >"$work/script"
            row "bytes $kind" "$n" -teld-discrete-time
            ;;
          *)
            printf 'teld_check_implementation -i in.qct -I in.duz -c Stage -a bdd\nquit\n' >"$work/script"
            row "bytes $kind" "$n" -teld-discrete-time
            ;;
        esac
      done
      ;;
    psl)
      rm -f "$work"/in.*
      cp "$root/examples/pipeline.qct" "$work/in.qct"
      for item in "forall3:forall j in {0:1023} : forall k in {0:1023} : forall l in {0:1023} : o" \
        "forall2:forall j in {0:1023} : forall k in {0:1023} : o" \
        "next_event_a:next_event_a (i) [1:8000] (o)" "next_event_a:next_event_a (i) [1:1048576] (o)" \
        "sere:forall j in {0:255} : {i[*4096]} |=> {o}!" \
        "comment:always (i -- $(awk 'BEGIN { for (k = 0; k < 1000000; k++) printf "c" }')
 -> o)" "name:always (i -> z$(awk 'BEGIN { for (k = 0; k < 1000000; k++) printf "a" }'))"; do
        kind=${item%%:*} text=${item#*:}
        { cat "$root/examples/Stage.duz"; printf 'PSLSPEC %s;\n' "$text"; } >"$work/in.duz"
        printf 'teld_check_implementation -i in.qct -I in.duz -c Stage -a bdd\nquit\n' >"$work/script"
        shown=$(printf '%s' "$text" | tr '\n' ' ' | cut -c1-40 | sed 's/|/\\|/g')
        row "psl $kind" "$shown" -teld-discrete-time
      done
      ;;
  esac
done
