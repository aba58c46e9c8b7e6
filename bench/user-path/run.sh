#!/bin/sh
# The user-path benchmark: the commands a user meets on small and medium
# specifications (rows.txt: refinement, consistency and implementation
# checks under every engine and time model, K-Zeno, fault trees,
# tightening, cores, parametric refinement), run on two teld binaries.
# The two run interleaved, best of REPS (3) runs each; per row it prints the
# user CPU seconds of each, new / old, whether the two wrote the same output
# (stdout and the files a run writes), and a mark "SLOWER" where the new one
# takes more than 1.5 times the old one's time (and 0.05 s more: below that
# the difference is the noise of a process start). A run cut by the per-row
# timeout shows as ">S" and is not repeated; its output is not compared.
#
#   bench/user-path/run.sh OLD_TELD NEW_TELD [--timeout S] [--reps N] [--rows REGEX]
#
# Exits 1 when a row is marked or its outputs differ, 0 otherwise.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: $0 OLD_TELD NEW_TELD [--timeout S] [--reps N] [--rows REGEX]" >&2
  exit 2
fi
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac }
old=$(abs "$1")
new=$(abs "$2")
shift 2
limit=60 reps=3 pick=.
while [ $# -gt 0 ]; do
  case "$1" in
    --timeout) limit=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --rows) pick=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/specs"
cp "$here"/specs/* "$work/specs/"
python3 "$here/gen.py" "$work/specs"

# One run of binary $1 on row $2 (time model $3, script $work/script) in a
# fresh copy of the specifications: its user CPU seconds in $work/$2.t, or
# ">limit" when cut; a digest of what it wrote in $work/$2.sum.
run() {
  bin=$1 tag=$2 model=$3
  rm -rf "$work/run" && cp -r "$work/specs" "$work/run"
  case $model in
    discrete) flag=-teld-discrete-time ;;
    timed) flag=-teld-timed ;;
    *) flag= ;;
  esac
  status=0
  (cd "$work/run" && timeout "$limit" /usr/bin/time -f '%U' -o time "$bin" -quiet $flag <../script \
    >out 2>&1) || status=$?
  if [ "$status" -eq 124 ] || [ ! -s "$work/run/time" ]; then
    echo ">$limit" >"$work/$tag.t"
    echo - >"$work/$tag.sum"
    return
  fi
  tail -n 1 "$work/run/time" >"$work/$tag.t"
  # Every file of the run that is not one of the specifications, in name
  # order, the time file left out and the output without its progress
  # lines ("(12.5%) ..."), whose counts depend on timing.
  (cd "$work/run" && for f in $(ls | sort); do
    if [ "$f" != time ] && ! cmp -s "$f" "../specs/$f" 2>/dev/null; then
      printf '%s\n' "$f"
      if [ "$f" = out ]; then sed '/^ *([0-9.]*%)/d' "$f"; else cat "$f"; fi
    fi
  done) | md5sum | cut -c1-12 >"$work/$tag.sum"
  echo "$status" >>"$work/$tag.sum"
}

# The lesser of two times, ">S" counting as more than any other.
least() {
  case $1 in ">"*) echo "$2"; return ;; esac
  case $2 in ">"*) echo "$1"; return ;; esac
  awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 < b + 0) ? a : b }'
}

printf '%-20s %9s %9s %7s %-8s %s\n' row old_s new_s ratio output mark
grep -v '^#' "$here/rows.txt" | grep -E "$pick" | while read -r name model commands; do
  [ -n "$name" ] || continue
  printf '%s\nquit\n' "$commands" | sed 's/ ; /\n/g' >"$work/script"
  best_old="" best_new="" sum_old="" sum_new=""
  r=0
  while [ "$r" -lt "$reps" ]; do
    for side in old new; do
      eval "best=\$best_$side"
      case $best in ">"*) continue ;; esac
      eval "bin=\$$side"
      run "$bin" "$side" "$model"
      t=$(cat "$work/$side.t")
      if [ -z "$best" ]; then best=$t; else best=$(least "$best" "$t"); fi
      eval "best_$side=\$best"
      eval "sum_$side=\$(cat \"$work/$side.sum\" | tr '\n' ' ')"
    done
    r=$((r + 1))
  done
  output=same
  case "$best_old$best_new" in *">"*) output=- ;; esac
  if [ "$output" = same ] && [ "$sum_old" != "$sum_new" ]; then output=differs; fi
  ratio=$(awk -v o="$best_old" -v n="$best_new" 'BEGIN {
    if (o ~ />/ || n ~ />/) { print "-"; exit }
    printf "%.2f", (n + 0.005) / (o + 0.005) }')
  mark=""
  slower=$(awk -v o="$best_old" -v n="$best_new" 'BEGIN {
    if (n ~ />/) { print (o ~ />/) ? 0 : 1; exit }
    if (o ~ />/) { print 0; exit }
    print (n > 1.5 * o && n - o > 0.05) ? 1 : 0 }')
  if [ "$slower" = 1 ]; then mark=SLOWER; fi
  printf '%-20s %9s %9s %7s %-8s %s\n' "$name" "$best_old" "$best_new" "$ratio" "$output" "$mark"
  if [ -n "$mark" ] || [ "$output" = differs ]; then echo "$name" >>"$work/failed"; fi
done
if [ -s "$work/failed" ]; then exit 1; fi
exit 0
