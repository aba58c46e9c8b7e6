#!/usr/bin/env bash
# Runs one command of teld under a sweep of virtual-memory limits (ulimit -v)
# and checks each run against the run without a limit:
#   start-up   too little memory to start: "### Out of memory" on the error
#              stream, status 1, no line of the script run;
#   abandoned  the command ran out of memory: "### Out of memory: command
#              abandoned", the verdicts it printed before are the first ones
#              of the unlimited run, the shell answers the next line and ends
#              with status 0 (under on_failure_script_quits, at the first
#              such limit: status 255 and nothing after);
#   verdict    the verdicts of the unlimited run.
# In every run: no internal error, no request to report a bug, no "reached
# invalid code", no crash, no out-of-memory report after which the command
# went on, and every file a run left is the unlimited run's file, whole.
# The limits: 16 from 80 MB (below what teld needs to start) to a little
# above the least limit found at which the command gives its verdict, and
# that limit and the one just below. Prints the table of limits and
# outcomes. Skipped where the limit cannot apply: the address sanitizer
# reserves far more address space than any limit.
#   memory_sweep.sh TELD EXAMPLES_DIR FLAGS COMMAND
set -u
teld=$1
examples=$2
flags=$3
command=$4
if grep -q __asan_init "$teld"; then
  echo "skipped: no memory limit under the address sanitizer"
  exit 0
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/teld-memory.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The verdict lines of a run's standard output.
verdicts() { grep -E '\[(OK|NOT OK|BOUND OK|BOUNDED OK|UNKNOWN|INCONSISTENT)[],]|Success:|^-- specification .* is (true|false)' "$1"; }

# run NAME LIMIT SCRIPT: teld in a fresh copy of the examples, under the
# limit (none when empty); leaves NAME/{stdout,stderr,status} and NAME/cwd.
run() {
  local dir=$scratch/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -R "$examples" "$dir/cwd"
  printf '%s\n' "$3" > "$dir/script"
  (cd "$dir/cwd" && { [ -z "$2" ] || ulimit -v "$2"; } &&
    exec env -i PATH="$PATH" HOME="$dir" TERM=dumb LC_ALL=C timeout 60 "$teld" -quiet $flags \
      < "$dir/script" > "$dir/stdout" 2> "$dir/stderr")
  echo $? > "$dir/status"
}

script="$command
echo after-the-command
quit"
run reference "" "$script"
if ! grep -q after-the-command "$scratch/reference/stdout" || [ "$(cat "$scratch/reference/status")" != 0 ]; then
  echo "the run without a limit failed:"
  cat "$scratch/reference/stderr"
  exit 1
fi
verdicts "$scratch/reference/stdout" > "$scratch/reference.verdicts"

# What a limited run showed, as one word; the faults on the error stream.
fail=0
classify() {
  local dir=$scratch/$1 limit=$2
  local status
  status=$(cat "$dir/status")
  local why=""
  if grep -qE 'internal error|[Rr]eport bugs|reached invalid code|is not available|terminate called' \
    "$dir/stdout" "$dir/stderr"; then
    why="a fault: $(grep -hE -m1 'internal error|[Rr]eport bugs|reached invalid code|is not available|terminate called' "$dir/stdout" "$dir/stderr" | head -n 1)"
  elif ! grep -q after-the-command "$dir/stdout"; then
    if [ "$status" = 1 ] && grep -q '^### Out of memory$\|^### Out of memory allocating' "$dir/stderr" &&
      ! grep -q 'teld >' "$dir/stdout"; then
      outcome=start-up
      return
    fi
    why="status $status without the line after the command"
  elif [ "$status" != 0 ]; then
    why="status $status"
  elif grep -q '^### Out of memory: command abandoned' "$dir/stderr"; then
    verdicts "$dir/stdout" > "$dir/verdicts"
    if [ -n "$(head -c 1 "$dir/verdicts")" ] &&
      ! head -n "$(wc -l < "$dir/verdicts")" "$scratch/reference.verdicts" | cmp -s - "$dir/verdicts"; then
      why="verdicts that are not the first ones of the unlimited run"
    else
      outcome=abandoned
    fi
  elif grep -q '^### Out of memory' "$dir/stderr"; then
    why="an out-of-memory report, and the command went on"
  else
    verdicts "$dir/stdout" > "$dir/verdicts"
    if cmp -s "$dir/verdicts" "$scratch/reference.verdicts"; then
      outcome=verdict
    else
      why="verdicts that differ from the unlimited run's"
    fi
  fi
  if [ -z "$why" ]; then
    # Every file the run left is the unlimited run's, whole.
    local f
    while IFS= read -r f; do
      if ! cmp -s "$dir/cwd/$f" "$examples/$f" 2>/dev/null && ! cmp -s "$dir/cwd/$f" "$scratch/reference/cwd/$f"; then
        why="file $f is not the unlimited run's"
        break
      fi
    done < <(cd "$dir/cwd" && find . -type f | sed 's|^\./||')
  fi
  if [ -n "$why" ]; then
    outcome=FAULT
    echo "at $limit KB: $why"
    echo "--- stdout:"
    cat "$dir/stdout"
    echo "--- stderr:"
    cat "$dir/stderr"
    fail=1
  fi
}

# The least limit at which the command gives its verdict, by bisection
# (the outcomes need not be monotonic: it only places the sweep).
lo=80000 hi=2000000
while [ $((hi - lo)) -gt 1000 ]; do
  mid=$(((lo + hi) / 2))
  run probe "$mid" "$script"
  classify probe "$mid"
  [ "$fail" = 0 ] || exit 1
  if [ "$outcome" = verdict ]; then hi=$mid; else lo=$mid; fi
done

limits=$( (for i in $(seq 0 15); do echo $((80000 + i * (hi + 8000 - 80000) / 15)); done; echo "$lo"; echo "$hi") | sort -n -u)
table=""
quit_checked=0
for limit in $limits; do
  run "limit-$limit" "$limit" "$script"
  classify "limit-$limit" "$limit"
  table="$table$limit $outcome
"
  if [ "$outcome" = abandoned ] && [ $quit_checked = 0 ]; then
    quit_checked=1
    run quits "$limit" "set on_failure_script_quits
$script"
    st=$(cat "$scratch/quits/status")
    if grep -q after-the-command "$scratch/quits/stdout" && [ "$st" = 0 ]; then
      :  # the command came through this time
    elif [ "$st" != 255 ] || ! grep -q '^### Out of memory: command abandoned' "$scratch/quits/stderr"; then
      echo "at $limit KB under on_failure_script_quits: status $st"
      cat "$scratch/quits/stderr"
      fail=1
    fi
  fi
done

# The table, consecutive limits of one outcome in one line.
printf '%s' "$table" | awk '
  { if ($2 != outcome) { if (NR > 1) print range(); first = $1; outcome = $2 } last = $1 }
  END { print range() }
  function range() { return sprintf("%7s-%-7s KB  %s", first, last, outcome) }'
exit $fail
