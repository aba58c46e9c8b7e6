#!/bin/sh
# Costs of small inputs against their size: for each family of gen.py (a
# chain of connectives, a nesting of temporal operators, a bound, a sum, a
# range, an array) and each size, the same command run with a build before
# the change and with this one. Per row: the seconds of each (wall clock,
# one run, at most TIMEOUT s, 60 by default, and 4 GB of address space; a
# run cut there shows >TIMEOUT), their ratio (before / after), the growth of
# "after" from the row of the family's previous size (the same command), and
# the last line each printed.
#
#   bench/tool/costs/run.sh BEFORE-teld AFTER-teld [--timeout S] [family...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac }
before=$(abs "$1")
after=$(abs "$2")
shift 2
limit=60
if [ "${1:-}" = --timeout ]; then
  limit=$2
  shift 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gen.py" "$work/in" "$@"

# One run of $1 on the row's command: its seconds on stdout, the last line
# it printed in $work/last.
run() {
  rm -rf "$work/cwd" && mkdir "$work/cwd" && cp "$work"/in/*.qct "$work/cwd/"
  printf '%s\nquit\n' "$cmd" >"$work/script"
  case $model in
    discrete) flag=-teld-discrete-time ;;
    timed) flag=-teld-timed ;;
    *) flag= ;;
  esac
  start=$(date +%s.%N)
  status=0
  (cd "$work/cwd" && ulimit -v 4000000 && timeout "$limit" "$1" -quiet $flag <"$work/script" >"$work/out" 2>&1) ||
    status=$?
  end=$(date +%s.%N)
  sed 's/^\(teld > \)*//' "$work/out" | grep -v '^\s*$' | tail -n 1 | cut -c1-60 | sed 's/|/\\|/g' >"$work/last"
  if [ "$status" -eq 124 ]; then
    echo ">$limit"
  else
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
  fi
}

printf '| family | size | time | command | before s | after s | before / after | growth | before, last line | after, last line |\n'
printf '|---|---:|---|---|---:|---:|---:|---:|---|---|\n'
: >"$work/seen"
while IFS='	' read -r family size model cmd; do
  tb=$(run "$before")
  lb=$(cat "$work/last")
  ta=$(run "$after")
  la=$(cat "$work/last")
  ratio=$(awk -v b="${tb#>}" -v a="${ta#>}" 'BEGIN { if (a == 0) print "-"; else printf "%.1f", b / a }')
  case "$tb$ta" in *'>'*) ratio="$ratio+" ;; esac
  # The growth from the previous size of the family with the same command.
  key=$(printf '%s %s %s' "$family" "$model" "$cmd" | sed 's/-[0-9]*-[a-z]*\.qct//')
  prev=$(awk -v k="$key" -F'\t' '$1 == k { t = $2; n = $3 } END { if (t != "") print t "\t" n }' "$work/seen")
  growth=-
  if [ -n "$prev" ]; then
    growth=$(printf '%s\n' "$prev" | awk -F'\t' -v a="${ta#>}" -v n="$size" \
      '{ if ($1 + 0 > 0) printf "x%.1f from %s", a / $1, $2; else print "-" }')
  fi
  printf '%s\t%s\t%s\n' "$key" "${ta#>}" "$size" >>"$work/seen"
  short=$(printf '%s' "$cmd" | sed 's/ -i [^ ]*//')
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$family" "$size" "$model" "$short" "$tb" "$ta" \
    "$ratio" "$growth" "$lb" "$la"
done <"$work/in/rows.txt"
